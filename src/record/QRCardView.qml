import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dashboard

// One card of the QR list: tick, QR image, code text, the further fields,
// pencil button; light grey, 120 high, as wide as the list.
Item {
    id: root

    required property int index
    required property var fields
    required property bool selected
    required property var model

    objectName: "qr_card_" + index
    width: ListView.view ? ListView.view.width : 0
    height: 120

    // The card's state (tick, code UUID) for those who look at the cards.
    property alias card: card

    QRCard {
        id: card
        fields: root.fields
        selected: root.selected
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0.95, 0.95, 0.95, 1)
    }

    RowLayout {
        objectName: "qr_card_row"
        anchors.fill: parent
        anchors.margins: 10
        spacing: 35

        CheckBox {
            objectName: "qr_card_check"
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
            objectName: "qr_card_image"
            visible: card.qr_image !== ""
            Layout.preferredWidth: 100
            Layout.preferredHeight: 100
            source: card.qr_image
            cache: false
            smooth: false
            fillMode: Image.PreserveAspectFit
        }

        Label {
            objectName: "qr_card_code"
            Layout.fillWidth: true
            Layout.preferredWidth: 100
            text: card.code_text
            color: Material.primaryTextColor
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }

        Repeater {
            model: card.labels

            Label {
                required property string modelData
                objectName: "qr_card_label"
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                text: modelData
                color: Material.primaryTextColor
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
        }

        ToolButton {
            objectName: "qr_card_edit_button"
            contentItem: MdiIcon {
                name: "pencil-outline"
                size: 24
                color: Material.foreground
            }
        }
    }
}
