import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dashboard

// "Optionen auswählen": who collects with the new code. Not closed by a
// click outside; its alerts open above it.
Dialog {
    id: dialog

    required property QrCodeCreationDialog creation

    objectName: "create_qr_dialog"
    title: "Optionen auswählen"
    modal: true
    closePolicy: Popup.NoAutoClose
    parent: Overlay.overlay
    anchors.centerIn: parent
    // An explicit width: a dialog sized by its content loops on it.
    width: 400
    padding: 0

    contentItem: ColumnLayout {
        // 400 x 200 with a padding of 20 around.
        implicitWidth: 400
        implicitHeight: 200
        spacing: 10

        component OptionRow: RowLayout {
            id: optionRow
            property int option
            property bool active
            property string text
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.preferredHeight: 48
            spacing: 10

            CheckBox {
                objectName: "create_option" + optionRow.option
                checkable: false
                checked: optionRow.active
                onClicked: dialog.creation.toggle(optionRow.option)
            }
            Label {
                Layout.fillWidth: true
                text: optionRow.text
                MouseArea {
                    anchors.fill: parent
                    onClicked: dialog.creation.toggle(optionRow.option)
                }
            }
        }

        Item { Layout.preferredHeight: 10 }
        OptionRow {
            option: 1
            active: dialog.creation.option1
            text: "Anwohner persönlich"
        }
        OptionRow {
            option: 2
            active: dialog.creation.option2
            text: "Alternativer Abholer"
        }
        FormField {
            objectName: "create_name_field"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            label: "Name des alternativen Abholers"
            enabled: dialog.creation.name_enabled
            text: dialog.creation.name
            onTextEdited: dialog.creation.name = text
        }
        Item { Layout.fillHeight: true }
    }

    footer: DialogFooter {
        DialogButton {
            objectName: "create_cancel"
            text: "Abbrechen"
            tone: dialog.Material.foreground
            onClicked: dialog.close()
        }
        DialogButton {
            objectName: "create_confirm"
            text: "Erstellen"
            raised: true
            onClicked: dialog.creation.handle_qr_code_creation()
        }
    }

    Component {
        id: alertDialog
        DatensatzAlertDialog {}
    }

    Connections {
        target: dialog.creation
        function onCloseRequested() { dialog.close() }
        function onAlertRequested(message) {
            alertDialog.createObject(Overlay.overlay, { text: message }).open()
        }
    }

    onClosed: destroy()
}
