import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dashboard

// One card of the QR list: tick, QR image, code text, the further fields,
// pencil button; light grey, as wide as the list, 120 high unless its texts
// need more.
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
            checkable: false
            checked: card.selected
            onClicked: root.model.selected = !card.selected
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
            color: Material.primaryTextColor
            // Anywhere only for a word wider than the card itself.
            wrapMode: Text.Wrap
        }

        Repeater {
            model: card.wrapped_labels

            Label {
                required property int index
                required property string modelData
                objectName: "qr_card_label"
                Layout.row: root.sideBySide ? 0 : 1 + index
                Layout.column: root.sideBySide ? 3 + index : 2
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                text: modelData
                color: Material.primaryTextColor
                wrapMode: Text.Wrap
            }
        }

        ToolButton {
            id: edit
            objectName: "qr_card_edit_button"
            Layout.row: 0
            Layout.column: root.sideBySide ? 2 + root.textCount : 3
            Layout.rowSpan: root.rows
            Accessible.name: "Abholer bearbeiten"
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
