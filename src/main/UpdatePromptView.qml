import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// "Update verfügbar": offers the newer version.
Dialog {
    id: root

    required property UpdatePrompt prompt

    objectName: "update_dialog"
    title: prompt.title
    modal: true
    width: 480
    anchors.centerIn: Overlay.overlay
    visible: prompt.is_open
    closePolicy: Popup.NoAutoClose

    contentItem: Label {
        text: root.prompt.text
        wrapMode: Text.Wrap
    }

    footer: DialogFooter {
        DialogButton {
            objectName: "update_cancel"
            text: "ABBRECHEN"
            tone: root.Material.foreground
            onClicked: root.prompt.dismiss()
        }
        DialogButton {
            objectName: "update_accept"
            text: "UPDATE"
            raised: true
            onClicked: root.prompt.accept()
        }
    }
}
