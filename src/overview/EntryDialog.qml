import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dashboard

// What the add and the edit dialog share: a field for each column,
// "Abbrechen" and "Speichern", and their alert and file-locked dialog above
// them. From the keyboard: Tab goes through the fields and the buttons,
// Enter in a field saves, Escape is "Abbrechen". A click outside closes it
// like "Abbrechen" only while nothing was typed in it.
Dialog {
    id: dialog

    // The dialog's own object (AddEntryPopup or EditEntryPopup).
    required property QtObject popup
    // Names the fields and buttons: "<prefix>_<column>", "<prefix>_save",
    // "<prefix>_cancel".
    property string prefix
    // The height of the content, whose width is 400.
    property real formHeight
    property color saveTone
    readonly property bool saving: dialog.popup !== null && dialog.popup.job.running

    // The file-locked dialog's "Erneut versuchen".
    signal retryRequested()

    function save() {
        if (dialog.popup)
            dialog.popup.save_entry()
    }

    modal: true
    focus: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400 + leftPadding + rightPadding
    padding: 0
    // While the save runs, its outcome decides whether the dialog closes.
    closePolicy: dialog.saving ? Popup.NoAutoClose
                 : dialog.popup && dialog.popup.modified ? Popup.CloseOnEscape
                 : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: Item {
        implicitWidth: 400
        implicitHeight: dialog.formHeight

        ColumnLayout {
            anchors.fill: parent
            spacing: 10

            Item { Layout.preferredHeight: 10 }
            Repeater {
                model: dialog.popup ? dialog.popup.columns : []

                FormField {
                    required property int index
                    required property string modelData

                    objectName: dialog.prefix + "_" + modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.preferredHeight: 40
                    // The first field takes the keys when the dialog opens.
                    focus: index === 0
                    label: "Geben Sie " + modelData + " ein"
                    Component.onCompleted: text = dialog.popup.texts[index]
                    onTextChanged: if (dialog.popup) dialog.popup.set_text(index, text)
                    onAccepted: dialog.save()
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
            objectName: dialog.prefix + "_cancel"
            enabled: !dialog.saving
            text: "Abbrechen"
            tone: dialog.Material.foreground
            onClicked: dialog.reject()
        }
        DialogButton {
            objectName: dialog.prefix + "_save"
            enabled: !dialog.saving
            text: "Speichern"
            raised: true
            tone: dialog.saveTone
            onClicked: dialog.save()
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
            locked.retry.connect(dialog.retryRequested)
            locked.open()
        }
    }

    // "Abbrechen", Escape and a click outside.
    onRejected: if (dialog.popup) dialog.popup.dismiss_dialog()
    onClosed: destroy()
}
