import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// "Fehler": the record screen's error dialog, 40 % of the window wide,
// closed by its "OK" (or Escape, or Enter on the "OK", which has the
// focus), never by a click outside; made anew for every message.
Dialog {
    id: dialog

    property string text

    objectName: "error_dialog"
    title: "Fehler"
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: parent ? parent.width * 0.4 : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0

    onOpened: ok.forceActiveFocus(Qt.TabFocusReason)
    onClosed: destroy()

    contentItem: Label {
        objectName: "error_text"
        text: dialog.text
        wrapMode: Text.Wrap
    }

    footer: DialogFooter {
        DialogButton {
            id: ok
            objectName: "error_ok_button"
            text: "OK"
            onClicked: dialog.close()
        }
    }
}
