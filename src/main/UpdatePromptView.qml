import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// "Update verfügbar": offers the newer version. It may open while someone
// types at the sign-in, so the focus goes to "ABBRECHEN": a stray Enter does
// not stop the application. Escape cancels too.
Dialog {
    id: root

    required property UpdatePrompt prompt

    objectName: "update_dialog"
    title: prompt.title
    modal: true
    focus: true
    width: 480
    anchors.centerIn: Overlay.overlay
    visible: prompt.is_open
    closePolicy: Popup.CloseOnEscape
    onOpened: cancelButton.forceActiveFocus(Qt.TabFocusReason)
    onRejected: root.prompt.dismiss()

    contentItem: Label {
        objectName: "update_text"
        text: root.prompt.text
        wrapMode: Text.Wrap
    }

    footer: DialogFooter {
        DialogButton {
            id: cancelButton
            objectName: "update_cancel"
            text: "ABBRECHEN"
            tone: root.Material.foreground
            onClicked: root.reject()
        }
        DialogButton {
            objectName: "update_accept"
            text: "UPDATE"
            raised: true
            onClicked: root.prompt.accept()
        }
    }
}
