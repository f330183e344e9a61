import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// One resident row: its seven values on the row's background, each in the
// column of its search field, the text where the field's text starts.
Rectangle {
    id: root

    required property int index
    required property var fields
    property RV rv
    property real columnWidth
    property real columnSpacing
    property real textInset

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

        height: parent.height
        spacing: root.columnSpacing

        Repeater {
            model: card.labels

            Label {
                required property int index
                required property string modelData

                objectName: "row_value_" + index
                width: root.columnWidth
                height: values.height
                leftPadding: root.textInset
                rightPadding: root.textInset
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
