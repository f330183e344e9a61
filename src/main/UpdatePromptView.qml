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

    footer: DialogButtonBox {
        Button {
            objectName: "update_cancel"
            text: "ABBRECHEN"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: root.prompt.dismiss()
        }
        Button {
            objectName: "update_accept"
            text: "UPDATE"
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: root.prompt.accept()
        }
    }
}
