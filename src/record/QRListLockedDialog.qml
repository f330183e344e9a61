import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The QR list's file-locked dialog. "Erneut versuchen" runs the named
// operation again and leaves the dialog open; it has the focus, so Enter
// retries. A click outside or Escape closes it, as "Abbrechen" does.
Dialog {
    id: dialog

    property string methodName
    signal retryRequested(string methodName)

    objectName: "file_locked_dialog"
    title: "Datei gesperrt"
    modal: true
    width: parent ? parent.width * 0.4 : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0

    onOpened: retry.forceActiveFocus(Qt.TabFocusReason)
    onClosed: destroy()

    contentItem: Label {
        objectName: "locked_text"
        wrapMode: Text.Wrap
        text: "Die Datei wird gerade von einem anderen Benutzer verwendet. Bitte versuchen Sie es später erneut."
    }

    footer: DialogFooter {
        DialogButton {
            objectName: "locked_cancel_button"
            text: "Abbrechen"
            // The quieter way out beside the action.
            tone: dialog.Material.foreground
            onClicked: dialog.reject()
        }
        DialogButton {
            id: retry
            objectName: "locked_retry_button"
            text: "Erneut versuchen"
            raised: true
            onClicked: dialog.retryRequested(dialog.methodName)
        }
    }
}
