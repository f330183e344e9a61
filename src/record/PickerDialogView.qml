import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dashboard

// "Abholer bearbeiten": who collects with one code. Shown while the edit
// says so; a click outside leaves it open. The file-locked dialogs and the
// alerts of the edit come from here, above the record screen. Escape is
// "Abbrechen", Enter in the field "Speichern".
Dialog {
    id: dialog

    required property PickerDialog picker
    readonly property bool busy: dialog.picker !== null && dialog.picker.job.running

    objectName: "picker_dialog"
    title: "Abholer bearbeiten"
    modal: true
    focus: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400 + leftPadding + rightPadding
    // While the save runs, its outcome closes the dialog.
    closePolicy: dialog.busy ? Popup.NoAutoClose : Popup.CloseOnEscape

    contentItem: ColumnLayout {
        spacing: 8

        FormField {
            id: field
            objectName: "picker_name_field"
            Layout.fillWidth: true
            // Room above for the label on the outline.
            Layout.topMargin: 8
            label: "Name des Abholers"
            focus: true
            readOnly: dialog.busy
            text: dialog.picker ? dialog.picker.name : ""
            onTextChanged: if (dialog.picker) dialog.picker.name = text
            onAccepted: if (dialog.picker && !dialog.busy) dialog.picker.save_picker_name()
        }

        // Kept free for the save's status, so the dialog keeps its size.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 40

            FileJobStatus {
                anchors.verticalCenter: parent.verticalCenter
                job: dialog.picker ? dialog.picker.job : null
                textWidth: parent.width - 40
            }
        }
    }

    footer: DialogFooter {
        DialogButton {
            objectName: "picker_cancel"
            enabled: !dialog.busy
            text: "Abbrechen"
            tone: dialog.Material.foreground
            onClicked: dialog.reject()
        }
        DialogButton {
            objectName: "picker_save"
            enabled: !dialog.busy
            text: "Speichern"
            raised: true
            tone: Qt.rgba(0, 0.588, 0.533, 1)
            onClicked: if (dialog.picker) dialog.picker.save_picker_name()
        }
    }

    function follow() {
        if (dialog.picker && dialog.picker.shown) {
            dialog.open()
            field.forceActiveFocus()
        } else {
            dialog.close()
        }
    }

    Component.onCompleted: if (dialog.picker && dialog.picker.shown) follow()
    // "Abbrechen" and Escape.
    onRejected: if (dialog.picker) dialog.picker.dismiss_dialog()

    Connections {
        target: dialog.picker
        function onShownChanged() { dialog.follow() }
        function onFinished() { dialog.destroy() }
        function onRetryDialogRequested(methodName) {
            const locked = lockedDialog.createObject(dialog.contentItem.Overlay.overlay, { methodName: methodName })
            dialog.picker.keep_while_open(locked)
            locked.open()
        }
        function onAlertRequested(message) {
            const alert = alertDialog.createObject(dialog.contentItem.Overlay.overlay, { text: message })
            dialog.picker.keep_while_open(alert)
            alert.open()
        }
    }

    Component {
        id: lockedDialog
        QRListLockedDialog {
            onRetryRequested: (methodName) => {
                close()
                if (dialog.picker)
                    dialog.picker.retry(methodName)
            }
        }
    }
    Component {
        id: alertDialog
        DatensatzAlertDialog {}
    }
}
