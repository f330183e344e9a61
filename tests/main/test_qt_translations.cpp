/*
 * Checks that texts from Qt's own translation contexts come back in German, first through plain
 * translate() calls and then in a dialog that is really opened. initTestCase() installs the
 * catalogues once for the whole run, and the other tests rely on that. The table test compares
 * single texts, while the dialog test builds a small QML window, opens a save dialog in it and
 * reads button and label texts out of the window's item tree.
 */
#include "main/qt_translations.h"
#include "support/accessibility.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <memory>

// Qt's own texts speak German once the start has installed Qt's catalogues.
class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { fail_on_any_warning(); }
    void qt_texts_data();
    void qt_texts();
    void save_file_dialog_buttons();
};

void TestQtTranslations::initTestCase()
{
    // The style has to be chosen before the first QML that imports Qt Quick Controls is loaded; a
    // later call would not take effect.
    QQuickStyle::setStyle("Material");
    // translate() gives back the source text when no catalogue knows it. English here shows that
    // the German seen later comes from the install below and was not there already.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
    QVERIFY(install_qt_translations(*QCoreApplication::instance()));
}

void TestQtTranslations::qt_texts_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("german");
    // The standard buttons of every Qt dialog.
    QTest::newRow("standard Save") << "QPlatformTheme" << "Save" << "Speichern";
    QTest::newRow("standard Cancel") << "QPlatformTheme" << "Cancel" << "Abbrechen";
    QTest::newRow("standard Open") << "QPlatformTheme" << "Open" << "Öffnen";
    // A file dialog's own texts.
    QTest::newRow("file dialog Save") << "QFileDialog" << "&Save" << "S&peichern";
    QTest::newRow("file dialog replace") << "QFileDialog" << "%1 already exists.\nDo you want to replace it?"
                                         << "Die Datei %1 existiert bereits.\nSoll sie überschrieben werden?";
    // Qt Quick's dialogs.
    QTest::newRow("message dialog details") << "MessageDialog" << "Show Details..." << "Details einblenden...";
    QTest::newRow("file dialog name, missing in Qt's catalogue") << "FileDialog" << "File name" << "Dateiname";
}

void TestQtTranslations::qt_texts()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, german);
    QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(source)), german);
}

// The save-file dialog as the certificate opens it: its own accept label,
// Qt's cancel button and the name field's label in German.
void TestQtTranslations::save_file_dialog_buttons()
{
    // The engine is declared before the root object, so the window is destroyed first and the
    // engine last.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Dialogs\n"
                      "ApplicationWindow { width: 800; height: 600; visible: true\n"
                      "  FileDialog { objectName: 'save_dialog'; fileMode: FileDialog.SaveFile; acceptLabel: 'Speichern' } }",
                      QUrl("qrc:/save_dialog_test.qml"));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QObject *dialog = root->findChild<QObject *>("save_dialog");
    QVERIFY(dialog);
    QMetaObject::invokeMethod(dialog, "open");

    // Popups hang in the item tree under the window's overlay.
    const auto texts_of = [window](const char *type) {
        QStringList texts;
        QList<QQuickItem *> pending{window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            if (!item->isVisible())
                continue;
            if (item->inherits(type))
                texts << item->property("text").toString();
            pending << item->childItems();
        }
        return texts;
    };
    const auto button_texts = [&texts_of] { return texts_of("QQuickAbstractButton"); };
    // The dialog may need some turns of the event loop to appear, so this first check is retried.
    // Once the accept button is visible, the checks after it read the tree a single time.
    QTRY_VERIFY2(button_texts().contains("Speichern"), qPrintable(button_texts().join(", ")));
    QVERIFY2(button_texts().contains("Abbrechen"), qPrintable(button_texts().join(", ")));
    QVERIFY(!button_texts().contains("Cancel"));
    const QStringList labels = texts_of("QQuickText");
    QVERIFY2(labels.contains("Dateiname") && !labels.contains("File name"), qPrintable(labels.join(", ")));
}

QTEST_MAIN(TestQtTranslations)
#include "test_qt_translations.moc"
