import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The one button of every dialog and form: flat (text in its colour) or
// raised (filled with its colour, white text); the same height, letter case
// and baseline everywhere. Its own background drops the style's focus, so it
// draws its own. Enter presses it as Space does (shell/enter_presses.h).
Button {
    id: control

    // Filled instead of flat.
    property bool raised: false
    // The action colour; teal unless a dialog names its own.
    property color tone: Qt.rgba(0, 0.588, 0.533, 1)

    implicitHeight: 36
    topInset: 0
    bottomInset: 0
    leftPadding: 16
    rightPadding: 16
    font.pixelSize: 14
    font.capitalization: Font.AllUppercase
    font.weight: Font.Medium

    contentItem: Label {
        text: control.text
        font: control.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: !control.enabled ? control.Material.hintTextColor
               : control.raised ? "white" : control.tone
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 36
        radius: 2
        color: {
            if (control.raised)
                return control.enabled ? (control.down ? Qt.darker(control.tone, 1.15) : control.tone)
                                       : control.Material.buttonDisabledColor
            return control.down ? Qt.rgba(control.tone.r, control.tone.g, control.tone.b, 0.16)
                 : control.hovered ? Qt.rgba(control.tone.r, control.tone.g, control.tone.b, 0.08)
                 : "transparent"
        }

        FocusFrame {
            target: control
        }
    }
}
