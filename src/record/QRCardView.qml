import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dashboard

// One card of the QR list: tick, QR image, code text, the further fields,
// pencil button; light grey, as wide as the list, 120 high unless its texts
// need more. The dates carry a caption above them ("Ausgestellt",
// "Verwendet"), and a used code's status stands in a filled chip.
//
// The texts stand side by side while each gets twelve ems, room for the
// longest word of a date or of "kein Aktualisierungsdatum"; in a narrower
// card they stand one above the other beside the image, so no word is ever
// broken. The rule depends on the width alone: all cards of a list agree.
Item {
    id: root

    required property int index
    required property var fields
    required property bool selected
    required property var model

    objectName: "qr_card_" + index
    width: ListView.view ? ListView.view.width : 0
    height: Math.max(120, row.implicitHeight + 2 * row.anchors.margins)

    // The card's state (tick, code UUID) for those who look at the cards.
    property alias card: card

    readonly property int textCount: 1 + card.labels.length
    readonly property real textsWidth: row.width - check.implicitWidth
                                       - (image.visible ? image.Layout.preferredWidth + row.columnSpacing : 0)
                                       - edit.implicitWidth - 2 * row.columnSpacing
    readonly property bool sideBySide:
        (textsWidth - (textCount - 1) * row.columnSpacing) / textCount >= 12 * code.font.pixelSize
    // Rows of the layout: one, or one per text.
    readonly property int rows: sideBySide ? 1 : textCount

    // The longer caption, so the texts beside the captions line up.
    TextMetrics {
        id: captionWidth
        font.pixelSize: 11
        text: "Ausgestellt"
    }

    QRCard {
        id: card
        fields: root.fields
        selected: root.selected
        // The list's model is the QR list itself; a picker save reloads it.
        list: root.ListView.view ? root.ListView.view.model : null
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0.95, 0.95, 0.95, 1)
    }

    GridLayout {
        id: row
        objectName: "qr_card_row"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 10
        columnSpacing: 16
        rowSpacing: 2

        CheckBox {
            id: check
            objectName: "qr_card_check"
            Layout.row: 0
            Layout.column: 0
            Layout.rowSpan: root.rows
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            padding: 0
            // The tick is the code's, kept by the list: a click asks the list
            // to change it, and the box only shows what the list holds.
            checked: card.selected
            nextCheckState: function() { return check.checkState }
            onClicked: root.model.selected = !card.selected
            Accessible.name: "QR-Code auswählen"
            // A card reached by Tab comes into sight, and the next one is made.
            onActiveFocusChanged: if (activeFocus && root.ListView.view)
                                      root.ListView.view.positionViewAtIndex(root.index, ListView.Contain)

            // Material's halo alone is faint on the card's grey.
            FocusFrame {}
        }

        Image {
            id: image
            objectName: "qr_card_image"
            visible: card.qr_image !== ""
            Layout.row: 0
            Layout.column: 1
            Layout.rowSpan: root.rows
            Layout.preferredWidth: 100
            Layout.preferredHeight: 100
            source: card.qr_image
            cache: false
            smooth: false
            fillMode: Image.PreserveAspectFit
        }

        Label {
            id: code
            objectName: "qr_card_code"
            Layout.row: 0
            Layout.column: 2
            Layout.fillWidth: true
            Layout.preferredWidth: 100
            text: card.wrapped_code
            // The code as it reads, without the marks that steer the line breaks.
            Accessible.name: card.code_text
            color: Material.primaryTextColor
            // Anywhere only for a word wider than the card itself.
            wrapMode: Text.Wrap
        }

        Repeater {
            model: card.wrapped_labels

            Label {
                id: label
                required property int index
                required property string modelData
                readonly property string caption: card.captions[index] || ""
                readonly property bool chip: index === card.status_index && card.used

                objectName: "qr_card_label"
                Layout.row: root.sideBySide ? 0 : 1 + index
                Layout.column: root.sideBySide ? 3 + index : 2
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                // Room for its caption: above the text while the texts stand
                // side by side, else to its left.
                topPadding: caption !== "" && root.sideBySide ? captionLabel.implicitHeight : (chip ? 2 : 0)
                bottomPadding: chip ? 2 : 0
                leftPadding: chip ? 10 : caption !== "" && !root.sideBySide ? captionWidth.width + 12 : 0
                rightPadding: chip ? 10 : 0
                text: modelData
                color: chip ? "white" : Material.primaryTextColor
                font.weight: chip ? Font.Medium : Font.Normal
                wrapMode: Text.Wrap

                // A used code: deep orange behind white text (over 5:1), so it
                // differs from a valid one by more than its word.
                background: Rectangle {
                    objectName: "qr_card_used_chip"
                    // As wide as its word, in a column as wide as the others'.
                    width: Math.min(label.implicitWidth, label.width)
                    height: label.height
                    visible: label.chip
                    radius: height / 2
                    color: "#bf360c"
                }

                Label {
                    id: captionLabel
                    objectName: "qr_card_caption"
                    visible: label.caption !== ""
                    // On the text's first line when beside it.
                    y: root.sideBySide ? 0 : (label.contentHeight / label.lineCount - implicitHeight) / 2
                    text: label.caption
                    font.pixelSize: 11
                    color: Material.secondaryTextColor
                }
            }
        }

        ToolButton {
            id: edit
            objectName: "qr_card_edit_button"
            Layout.row: 0
            Layout.column: root.sideBySide ? 2 + root.textCount : 3
            Layout.rowSpan: root.rows
            Accessible.name: "Abholer bearbeiten"
            // Drawn over the card's grey, where the style's focus shows too faintly.
            background: Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: 20
                color: edit.down ? Qt.rgba(0, 0, 0, 0.12) : edit.hovered ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
                FocusFrame {
                    objectName: "focus_frame"
                    target: edit
                    radius: 22
                }
            }
            // The dialog keeps the code and the typed name itself: this card
            // may show another row by the time it closes.
            onClicked: card.open_edit_dialog()
            contentItem: MdiIcon {
                name: "pencil-outline"
                size: 24
                color: Material.foreground
            }
        }
    }
}
