import QtQuick

// The keyboard focus of a control with a background of its own, which draws
// none of the style's: a 2 px outline just outside the control while it holds
// the focus from the keyboard. Dark teal on light surfaces (over 6:1 on
// white); a dark surface names a light colour.
Rectangle {
    // The control whose focus it shows; the parent unless named.
    property Item target: parent

    anchors.fill: parent
    anchors.margins: -3
    radius: 4
    color: "transparent"
    border.width: 2
    border.color: "#00574b"
    visible: target !== null && target.visualFocus === true
    z: 1
}
