import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dashboard

// The add dialog: seven fields, "Abbrechen" and "Speichern"; its alerts and
// the file-locked dialog open above it.
Dialog {
    id: dialog

    required property AddEntryPopup popup

    objectName: "add_entry_dialog"
    title: "Neuen Datensatz hinzufügen"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400 + leftPadding + rightPadding
    padding: 0
    // While the save runs, its outcome decides whether the dialog closes.
    closePolicy: dialog.popup && dialog.popup.job.running ? Popup.NoAutoClose
                                                          : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Content of a fixed 400 x 470.
    contentItem: Item {
        implicitWidth: 400
        implicitHeight: 470

        ColumnLayout {
            anchors.fill: parent
            spacing: 10

            Item { Layout.preferredHeight: 10 }
            Repeater {
                model: dialog.popup ? dialog.popup.columns : []

                FormField {
                    required property int index
                    required property string modelData

                    objectName: "add_" + modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.preferredHeight: 40
                    label: "Geben Sie " + modelData + " ein"
                    Component.onCompleted: text = dialog.popup.texts[index]
                    onTextChanged: if (dialog.popup) dialog.popup.set_text(index, text)
                }
            }
            Item { Layout.fillHeight: true }
        }

        // The fields rest while the save runs; its outcome decides what
        // becomes of them.
        FileJobShield {
            job: dialog.popup ? dialog.popup.job : null
        }
    }

    footer: DialogFooter {
        DialogButton {
            objectName: "add_cancel"
            enabled: !(dialog.popup && dialog.popup.job.running)
            text: "Abbrechen"
            tone: dialog.Material.foreground
            onReleased: if (dialog.popup) dialog.popup.dismiss_dialog()
        }
        DialogButton {
            objectName: "add_save"
            enabled: !(dialog.popup && dialog.popup.job.running)
            text: "Speichern"
            raised: true
            tone: Qt.rgba(0, 0.588, 0.533, 1)
            onPressed: if (dialog.popup) dialog.popup.save_entry()
        }
    }

    Component {
        id: alertDialog
        EntryAlertDialog {}
    }
    Component {
        id: lockedDialog
        EntryFileLockedDialog {}
    }

    Connections {
        target: dialog.popup
        function onCloseRequested() { dialog.close() }
        function onAlertRequested(message) {
            alertDialog.createObject(dialog.parent, { message: message }).open()
        }
        function onRetryDialogRequested() {
            const locked = lockedDialog.createObject(dialog.parent)
            locked.retry.connect(() => { if (dialog.popup) dialog.popup.retry_save_entry() })
            locked.open()
        }
    }

    // A click outside closes it like "Abbrechen".
    onClosed: {
        if (dialog.popup)
            dialog.popup.dismiss_dialog()
        destroy()
    }
}
