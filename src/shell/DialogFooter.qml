import QtQuick

// The button row at the foot of every dialog: its buttons on the right, in
// the order given, on one line.
Item {
    id: root

    default property alias buttons: row.data

    implicitWidth: row.implicitWidth + 32
    implicitHeight: 52

    Row {
        id: row
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
