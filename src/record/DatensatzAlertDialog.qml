import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The record screen's message dialog: titled "Fehlende Daten" whatever it
// reports, modal, closed by its "OK" (or Escape, or Enter on the "OK",
// which has the focus), never by a click outside. Made anew for every
// message.
Dialog {
    id: dialog

    property string text

    objectName: "alert_dialog"
    title: "Fehlende Daten"
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: parent ? parent.width * 0.4 : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0

    onOpened: ok.forceActiveFocus(Qt.TabFocusReason)
    onClosed: destroy()

    contentItem: Label {
        objectName: "alert_text"
        text: dialog.text
        wrapMode: Text.Wrap
    }

    footer: DialogFooter {
        DialogButton {
            id: ok
            objectName: "alert_ok_button"
            text: "OK"
            onClicked: dialog.close()
        }
    }
}
