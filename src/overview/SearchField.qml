import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// A search field of the overview, under its column's heading. Its hint
// names the column where the whole hint fits, inside the field and as the
// small label on the outline; a narrow field says only "Suche...", as the
// heading above it names the column. A screen reader hears the column
// either way.
FormField {
    id: field

    // The column it searches.
    property string column

    readonly property string fullHint: "Suche " + field.column + "..."
    readonly property bool fullHintFits:
        fullHintInside.advanceWidth <= field.width - field.leftPadding - field.rightPadding
        // FormField's small label keeps 8 of the width on each side and pads
        // its text by 3.
        && fullHintSmall.advanceWidth + 6 <= field.width - 16

    label: field.fullHintFits ? field.fullHint : "Suche..."
    Accessible.name: "Suche " + field.column
    // The size of the rows' values below it.
    font.pixelSize: 14

    TextMetrics {
        id: fullHintInside
        font: field.font
        text: field.fullHint
    }
    TextMetrics {
        id: fullHintSmall
        font.family: field.font.family
        font.pixelSize: 11
        text: field.fullHint
    }
}
