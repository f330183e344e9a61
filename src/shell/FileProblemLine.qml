import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A line in place of a list whose data file could not be read: why, and what
// to do, as the screen's C++ class words it. Hidden while the text is empty;
// published to screen readers as an alert, which they announce when it shows.
Rectangle {
    id: root

    property string text

    objectName: "file_problem_line"
    visible: root.text !== ""
    implicitHeight: visible ? line.implicitHeight : 0
    color: Qt.rgba(0.78, 0.16, 0.16, 0.08)
    border.color: Material.color(Material.Red)
    radius: 4
    // On the rectangle: a label would put its own role over it.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.text

    Label {
        id: line
        objectName: "file_problem_text"
        width: root.width
        padding: 12
        wrapMode: Text.Wrap
        text: root.text
        color: Material.foreground
        Accessible.ignored: true
    }
}
