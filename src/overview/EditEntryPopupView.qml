import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dashboard

// The edit dialog: the resident's seven stored values; Tab writes a tab
// character. A failed save keeps it open above its message.
Dialog {
    id: dialog

    required property EditEntryPopup popup

    objectName: "edit_entry_dialog"
    title: "Datensatz bearbeiten"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400 + leftPadding + rightPadding
    padding: 0
    // While the save runs, its outcome decides whether the dialog closes.
    closePolicy: dialog.popup && dialog.popup.job.running ? Popup.NoAutoClose
                                                          : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Content of a fixed 400 x 420.
    contentItem: Item {
        implicitWidth: 400
        implicitHeight: 420

        ColumnLayout {
            anchors.fill: parent
            spacing: 10

            Item { Layout.preferredHeight: 10 }
            Repeater {
                model: dialog.popup ? dialog.popup.columns : []

                FormField {
                    id: field

                    required property int index
                    required property string modelData

                    objectName: "edit_" + modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.preferredHeight: 40
                    label: "Geben Sie " + modelData + " ein"
                    activeFocusOnTab: false
                    Component.onCompleted: text = dialog.popup.texts[index]
                    onTextChanged: if (dialog.popup) dialog.popup.set_text(index, text)
                    Keys.onTabPressed: (event) => {
                        field.insert(field.cursorPosition, "\t")
                        event.accepted = true
                    }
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
            objectName: "edit_cancel"
            enabled: !(dialog.popup && dialog.popup.job.running)
            text: "Abbrechen"
            tone: dialog.Material.foreground
            onReleased: if (dialog.popup) dialog.popup.dismiss_dialog()
        }
        DialogButton {
            objectName: "edit_save"
            enabled: !(dialog.popup && dialog.popup.job.running)
            text: "Speichern"
            raised: true
            tone: Qt.rgba(0, 0, 1, 1)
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
            locked.retry.connect(() => { if (dialog.popup) dialog.popup.save_entry() })
            locked.open()
        }
    }

    onClosed: {
        if (dialog.popup)
            dialog.popup.dismiss_dialog()
        destroy()
    }
}
