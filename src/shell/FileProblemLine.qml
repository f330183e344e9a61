import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A line in place of a list whose data file could not be read: why, and what
// to do, as the screen's C++ class words it. No height while the text is
// empty; the line itself shows only then, published to screen readers as an
// alert, which they announce when it shows.
Item {
    id: root

    property string text
    // Space below the line while it shows.
    property real bottomMargin: 0

    // Always there for a layout, which then only follows the height.
    implicitHeight: box.visible ? box.height + root.bottomMargin : 0

    Rectangle {
        id: box

        objectName: "file_problem_line"
        property alias text: root.text
        width: root.width
        height: line.implicitHeight
        visible: root.text !== ""
        color: Qt.rgba(0.78, 0.16, 0.16, 0.08)
        border.color: Material.color(Material.Red)
        radius: 4
        // On the rectangle: a label would put its own role over it.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.text

        Label {
            id: line
            objectName: "file_problem_text"
            width: box.width
            padding: 12
            wrapMode: Text.Wrap
            text: root.text
            color: Material.foreground
            Accessible.ignored: true
        }
    }
}
