import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// A message of the add or edit dialog: made anew for each message, closed
// only by "OK".
Dialog {
    id: dialog

    property string message

    objectName: "alert_dialog"
    title: "Fehlende Daten"
    modal: true
    closePolicy: Popup.NoAutoClose
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? parent.width * 0.4 : 400

    contentItem: Label {
        objectName: "alert_text"
        text: dialog.message
        wrapMode: Text.Wrap
    }

    footer: DialogFooter {
        DialogButton {
            objectName: "alert_ok"
            text: "OK"
            tone: dialog.Material.foreground
            onClicked: dialog.close()
        }
    }

    onClosed: destroy()
}
