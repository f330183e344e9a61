import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// A search field of the overview: its hint stays as a small label once it
// holds text, and a hint too long for a narrow field shows whole as a
// tooltip on hover.
FormField {
    id: field

    // Whether the hint, as shown now (inside, or small on the outline), is
    // cut off; FormField's small label leaves 22 of the width to its frame.
    readonly property bool labelCut: field.floating ? smallHint.advanceWidth > field.width - 22
                                                    : fullHint.advanceWidth > field.width - field.leftPadding - field.rightPadding

    // The size of the rows' values below it.
    font.pixelSize: 14

    ToolTip.visible: field.hovered && field.labelCut
    ToolTip.text: field.label
    ToolTip.delay: 400

    TextMetrics {
        id: fullHint
        font: field.font
        text: field.label
    }
    TextMetrics {
        id: smallHint
        font.family: field.font.family
        font.pixelSize: 11
        text: field.label
    }
}
