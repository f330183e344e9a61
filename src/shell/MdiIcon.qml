import QtQuick
import Dashboard

// An icon of the icon font by name, e.g. MdiIcon { name: "cog-box" }.
Text {
    property string name
    property real size: 24

    font.family: Icons.family
    font.pixelSize: size
    text: Icons.glyph(name)
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
