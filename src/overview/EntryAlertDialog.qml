import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// A message of the add or edit dialog: made anew for each message, closed
// by "OK" (which has the focus, so Enter or Space closes it) or Escape, not
// by a click outside.
Dialog {
    id: dialog

    property string message

    objectName: "alert_dialog"
    title: "Fehlende Daten"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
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
            id: ok
            objectName: "alert_ok"
            text: "OK"
            tone: dialog.Material.foreground
            onClicked: dialog.close()
        }
    }

    onOpened: ok.forceActiveFocus(Qt.TabFocusReason)
    onClosed: destroy()
}
