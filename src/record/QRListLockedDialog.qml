import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The QR list's file-locked dialog. "Erneut versuchen" runs the named
// operation again and leaves the dialog open; a click outside closes it.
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

    onClosed: destroy()

    contentItem: Label {
        wrapMode: Text.Wrap
        text: "Die Datei wird gerade von einem anderen Benutzer verwendet. Bitte versuchen Sie es später erneut."
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        Button {
            objectName: "locked_cancel_button"
            text: "Abbrechen"
            flat: true
            onReleased: dialog.close()
        }
        Button {
            objectName: "locked_retry_button"
            text: "Erneut versuchen"
            flat: true
            onReleased: dialog.retryRequested(dialog.methodName)
        }
    }
}
