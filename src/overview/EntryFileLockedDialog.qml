import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The database file is locked by another workstation: "Erneut versuchen"
// (which has the focus, so Enter saves again) saves again; "Abbrechen",
// Escape or a click outside only close this dialog.
Dialog {
    id: dialog

    signal retry()

    objectName: "file_locked_dialog"
    title: "Datei gesperrt"
    modal: true
    focus: true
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
            onClicked: dialog.reject()
        }
        DialogButton {
            id: retryButton
            objectName: "file_locked_retry"
            text: "Erneut versuchen"
            raised: true
            onClicked: {
                dialog.close()
                dialog.retry()
            }
        }
    }

    onOpened: retryButton.forceActiveFocus(Qt.TabFocusReason)
    onClosed: destroy()
}
