import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// One resident row: its seven values on the row's background, each in the
// column of its search field, the text where the field's text starts. A
// value cut off shows whole as a tooltip under the mouse, and every cut
// value of the keyboard's current row shows in one tooltip below the row.
Rectangle {
    id: root

    required property int index
    required property var fields
    property RV rv
    property var columnWidths: []
    property real columnSpacing
    property real textInset
    // The keyboard is in the list and this is its current row.
    property bool keyboardCurrent: false
    // "Column: value" for each value cut off, one a line.
    property string cutValues
    // Where the row menu opens: at the mouse press, or near the row's start.
    property point menuAt

    // The row menu is to open at (x, y) of this row.
    signal menuRequested(real x, real y)
    // A mouse press on the row: the list takes the focus and makes it its
    // current row.
    signal pressedByMouse()

    // What the keyboard does to this row: the same as the mouse's presses.
    function openRecord() { card.on_touch_down("left", true) }
    function openMenu() {
        menuAt = Qt.point(root.textInset, root.height)  // below the row, which stays readable
        card.on_touch_down("right", false)
    }

    function collectCutValues() {
        const lines = []
        for (let i = 0; i < valueLabels.count; ++i) {
            const label = valueLabels.itemAt(i)
            if (label && label.truncated && root.rv)
                lines.push(root.rv.columns[i] + ": " + label.text)
        }
        root.cutValues = lines.join("\n")
    }

    objectName: "resident_row"
    height: 50
    color: card.bg_color
    Accessible.role: Accessible.ListItem
    Accessible.name: card.labels.filter(value => value.length > 0).join(", ")
    Accessible.selected: card.is_selected

    Card {
        id: card
        rv: root.rv
        index: root.index
        fields: root.fields
        onMenuRequested: root.menuRequested(root.menuAt.x, root.menuAt.y)
    }

    Row {
        id: values

        height: parent.height
        spacing: root.columnSpacing

        Repeater {
            id: valueLabels

            model: card.labels

            Label {
                required property int index
                required property string modelData

                objectName: "row_value_" + index
                width: root.columnWidths[index] ?? 0
                height: values.height
                leftPadding: root.textInset
                rightPadding: root.textInset
                text: modelData
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                verticalAlignment: Text.AlignVCenter
                color: Material.foreground
                onTruncatedChanged: root.collectCutValues()
                Component.onCompleted: root.collectCutValues()

                ToolTip.visible: hover.hovered && truncated
                ToolTip.text: modelData
                ToolTip.delay: 400

                HoverHandler {
                    id: hover
                }
            }
        }
    }

    // The keyboard's current row.
    FocusFrame {
        anchors.margins: 1
        visible: root.keyboardCurrent
    }

    ToolTip {
        id: cutTip
        objectName: "row_cut_values"
        y: root.height
        x: root.textInset
        visible: root.keyboardCurrent && root.cutValues.length > 0
        text: root.cutValues
        // One line a value, as wide as the longest.
        contentItem: Label {
            text: cutTip.text
            textFormat: Text.PlainText
            font: cutTip.font
            color: cutTip.Material.toolTextColor
        }
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
        onPressed: (event) => {
            root.menuAt = Qt.point(event.x, event.y)
            if (event.button !== Qt.MiddleButton)
                root.pressedByMouse()
            card.mouse_press(event.button, false)
        }
        onDoubleClicked: (event) => card.mouse_press(event.button, true)
    }
}
