import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The narrow teal navigation bar at the left edge of the overview and the
// statistics screen: "Übersicht" and "Statistik" at its top, a faint shadow
// along its right edge.
Item {
    id: root

    implicitWidth: 72
    width: 72

    component IconLabelPair: Column {
        id: pair

        property string icon
        property string caption
        property string target

        width: 72 - 16
        height: 72

        Item {
            width: parent.width
            height: 56

            RoundButton {
                id: button
                objectName: "sidebar_" + pair.target
                anchors.centerIn: parent
                width: parent.width * 0.8
                height: parent.height * 0.8
                padding: 0
                topInset: 0
                bottomInset: 0
                leftInset: 0
                rightInset: 0
                Accessible.name: pair.caption
                background: Rectangle {
                    radius: width / 2
                    color: parent.down ? Qt.darker("#808080", 1.2) : "#808080"

                    // White on the teal bar (3.7:1).
                    FocusFrame {
                        target: button
                        radius: width / 2
                        border.color: "white"
                    }
                }
                contentItem: MdiIcon {
                    name: pair.icon
                    size: 40
                    color: "white"
                }
                onPressed: SidebarNavigation.change_screen(pair.target)
            }
        }

        Item {
            width: parent.width
            height: 14

            Label {
                anchors.centerIn: parent
                width: 72
                height: 14
                text: pair.caption
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                color: "white"
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#009688"
    }

    Column {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        IconLabelPair {
            icon: "home"
            caption: "Übersicht"
            target: "main_screen"
        }
        IconLabelPair {
            icon: "chart-bar"
            caption: "Statistik"
            target: "statistik_screen"
        }
    }

    // Three strips of 1 pixel in the rightmost 3 pixels, darkest inside.
    Repeater {
        model: 3

        Rectangle {
            required property int index

            x: root.width - 3 + index
            width: 1
            height: root.height
            color: Qt.rgba(0, 0, 0, 0.2 * (1 - index / 3))
        }
    }
}
