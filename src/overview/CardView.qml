import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// One resident row: its values in equal columns on the row's background.
Rectangle {
    id: root

    required property int index
    required property var fields
    property RV rv

    // The row menu is to open at (x, y) of this row.
    signal menuRequested(real x, real y)

    height: 50
    color: card.bg_color

    Card {
        id: card
        rv: root.rv
        index: root.index
        fields: root.fields
        onMenuRequested: root.menuRequested(mouse.pressX, mouse.pressY)
    }

    Row {
        id: values

        readonly property real cellWidth: card.labels.length > 0
            ? (width - spacing * (card.labels.length - 1)) / card.labels.length : 0

        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        Repeater {
            model: card.labels

            Label {
                required property string modelData

                width: values.cellWidth
                height: values.height
                text: modelData
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                verticalAlignment: Text.AlignVCenter
                color: Material.foreground
            }
        }
    }

    MouseArea {
        id: mouse

        property real pressX
        property real pressY

        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
        onPressed: (event) => {
            pressX = event.x
            pressY = event.y
            card.mouse_press(event.button, false)
        }
        onDoubleClicked: (event) => card.mouse_press(event.button, true)
    }
}
