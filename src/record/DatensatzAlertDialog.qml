import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The record screen's message dialog: titled "Fehlende Daten" whatever it
// reports, modal, closed only by its "OK". Made anew for every message.
Dialog {
    id: dialog

    property string text

    objectName: "alert_dialog"
    title: "Fehlende Daten"
    modal: true
    closePolicy: Popup.NoAutoClose
    width: parent ? parent.width * 0.4 : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0

    onClosed: destroy()

    contentItem: Label {
        text: dialog.text
        wrapMode: Text.Wrap
    }

    footer: DialogFooter {
        DialogButton {
            objectName: "alert_ok_button"
            text: "OK"
            onClicked: dialog.close()
        }
    }
}
