import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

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

    footer: RowLayout {
        spacing: 8

        Item { Layout.fillWidth: true }
        Button {
            objectName: "file_locked_cancel"
            text: "Abbrechen"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "file_locked_retry"
            Layout.rightMargin: 16
            text: "Erneut versuchen"
            flat: true
            Material.background: Qt.rgba(0, 0.588, 0.533, 1)
            onClicked: {
                dialog.close()
                dialog.retry()
            }
        }
    }

    onClosed: destroy()
}
