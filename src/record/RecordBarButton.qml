import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// A round, filled button of the record screen's top bar: icon, then text, in
// the theme's primary colour. Its own background draws the keyboard focus
// (the style's is gone with it); a screen reader names it by its text.
Button {
    id: control

    property string iconName
    // What the button started still runs: a turning indicator in place of
    // the icon.
    property bool busy: false

    height: 40
    leftPadding: 10
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    topInset: 0
    bottomInset: 0
    font.capitalization: Font.MixedCase
    font.pixelSize: 13

    // Its action, run on press (not on release), by the mouse, Space or
    // Enter, as on the users' desktop.
    signal triggered()
    onPressed: control.triggered()

    contentItem: Row {
        spacing: 4
        clip: true

        BusyIndicator {
            objectName: control.objectName + "_busy"
            anchors.verticalCenter: parent.verticalCenter
            visible: control.busy
            running: control.busy
            width: 18
            height: 18
            padding: 0
        }

        MdiIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: !control.busy
            name: control.iconName
            size: 18
            color: control.enabled ? "white" : control.Material.hintTextColor
        }

        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.enabled ? "white" : control.Material.hintTextColor
        }
    }

    background: Rectangle {
        implicitHeight: 40
        radius: height / 2
        color: !control.enabled ? control.Material.buttonDisabledColor
               : control.down ? Qt.darker(control.Material.primaryColor, 1.15) : control.Material.primaryColor

        FocusFrame {
            objectName: "focus_frame"
            target: control
            radius: height / 2
        }
    }
}
