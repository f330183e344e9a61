import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A short message at the bottom edge that goes away by itself; published to
// screen readers as an alert, which they announce when it shows.
Popup {
    id: root

    objectName: "snackbar"
    property string text
    property int timeout: 3000

    function show(message) {
        root.text = message
        root.open()
        closer.restart()
    }

    parent: Overlay.overlay
    x: 16
    y: parent ? parent.height - height - 16 : 0
    width: parent ? Math.min(parent.width - 32, 720) : 400
    padding: 14
    closePolicy: Popup.CloseOnPressOutside
    Material.theme: Material.Dark

    // Carries the alert: a label would put its own role over it.
    background: Rectangle {
        objectName: "snackbar_message"
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.text
        color: "#323232"
        radius: 4
    }

    contentItem: Label {
        text: root.text
        color: "white"
        wrapMode: Text.Wrap
    }

    Timer {
        id: closer
        interval: root.timeout
        onTriggered: root.close()
    }
}
