import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The database file is locked by another workstation: "Erneut versuchen"
// saves again, "Abbrechen" (or a click outside) only closes this dialog.
Dialog {
    id: dialog

    signal retry()

    objectName: "file_locked_dialog"
    title: "Datei gesperrt"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? parent.width * 0.4 : 400

    contentItem: Label {
        text: "Die Datei wird gerade von einem anderen Benutzer verwendet. Bitte versuchen Sie es später erneut."
        wrapMode: Text.Wrap
    }

    footer: DialogFooter {
        DialogButton {
            objectName: "file_locked_cancel"
            text: "Abbrechen"
            tone: dialog.Material.foreground
            onClicked: dialog.close()
        }
        DialogButton {
            objectName: "file_locked_retry"
            text: "Erneut versuchen"
            raised: true
            onClicked: {
                dialog.close()
                dialog.retry()
            }
        }
    }

    onClosed: destroy()
}
