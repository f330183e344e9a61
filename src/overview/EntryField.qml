import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A text field of the add and edit dialogs, outlined, 40 high.
TextField {
    id: field

    implicitHeight: 40
    topPadding: 8
    bottomPadding: 8
    leftPadding: 10
    rightPadding: 10
    verticalAlignment: TextInput.AlignVCenter

    background: Rectangle {
        radius: 4
        color: "transparent"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? field.Material.accentColor : field.Material.hintTextColor
    }
}
