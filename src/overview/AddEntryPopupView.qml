import QtQuick
import Dashboard

// The add dialog: the seven values of a new resident, the town and the
// postcode preset; "Erneut versuchen" after a lock saves anew.
EntryDialog {
    id: dialog

    objectName: "add_entry_dialog"
    title: "Neuen Datensatz hinzufügen"
    prefix: "add"
    formHeight: 470
    saveTone: Qt.rgba(0, 0.588, 0.533, 1)
    onRetryRequested: if (dialog.popup) dialog.popup.retry_save_entry()
}
