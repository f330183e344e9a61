#pragma once
// Qt's own texts in German: the standard buttons ("Abbrechen", "Speichern")
// and Qt's built-in dialogs, such as the save-file dialog of the certificate.

class QCoreApplication;

// Installs Qt's German catalogues from Qt's translations folder into `app`
// (the translators are the application's children). Called once at start,
// before any window is built; false when a catalogue was not found, in
// which case Qt's texts stay English and everything else works as before.
bool install_qt_translations(QCoreApplication &app);
