import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A text field of a form, outlined: its `label` is the hint while it is
// empty and moves up onto the outline as a small label once it holds text or
// has the focus, so a filled form still says what each field is. The label
// is also the name a screen reader announces.
TextField {
    id: field

    property string label
    // What lies behind the field, for the gap in the outline under the label.
    property color surface: Material.dialogColor

    readonly property bool floating: field.activeFocus || field.text.length > 0

    implicitHeight: 40
    topPadding: 8
    bottomPadding: 8
    leftPadding: 10
    rightPadding: 10
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    placeholderText: field.floating ? "" : field.label
    Accessible.name: field.label

    background: Rectangle {
        radius: 4
        color: "transparent"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? field.Material.accentColor : field.Material.hintTextColor
    }

    Label {
        objectName: "form_field_label"
        visible: field.floating && field.label.length > 0
        x: 8
        y: -height / 2
        width: Math.min(implicitWidth, field.width - 16)
        leftPadding: 3
        rightPadding: 3
        text: field.label
        elide: Text.ElideRight
        font.pixelSize: 11
        color: field.activeFocus ? field.Material.accentColor : field.Material.hintTextColor
        background: Rectangle {
            color: field.surface
        }
    }
}
