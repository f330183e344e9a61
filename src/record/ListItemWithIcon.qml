import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// One entry of a list dialog: an icon on the left, then its text; the whole
// row takes the click, Space and Enter.
ItemDelegate {
    id: control

    property string iconName

    implicitHeight: 56
    leftPadding: 24
    rightPadding: 24
    font.pixelSize: 16
    Accessible.name: control.text
    // Reached by Tab like any button of a dialog.
    focusPolicy: Qt.StrongFocus

    // Material's grey band alone is easy to miss; inside the row, as the
    // dialog's edge is close.
    FocusFrame {
        anchors.margins: 2
    }

    contentItem: Row {
        spacing: 32

        MdiIcon {
            objectName: control.objectName + "_icon"
            anchors.verticalCenter: parent.verticalCenter
            name: control.iconName
            size: 24
            color: control.Material.foreground
            opacity: control.enabled ? 0.54 : 0.26
        }

        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.enabled ? control.Material.foreground : control.Material.hintTextColor
        }
    }
}
