import QtQuick
import Dashboard

// The edit dialog: the resident's seven stored values. A failed save keeps
// it open above its message; "Erneut versuchen" after a lock saves again.
EntryDialog {
    id: dialog

    objectName: "edit_entry_dialog"
    title: "Datensatz bearbeiten"
    prefix: "edit"
    formHeight: 420
    saveTone: Qt.rgba(0, 0, 1, 1)
    onRetryRequested: dialog.save()
}
