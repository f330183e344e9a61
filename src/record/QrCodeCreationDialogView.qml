import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dashboard

// "Optionen auswählen": who collects with the new code. Not closed by a
// click outside; Escape is "Abbrechen", Enter in the name field
// "Erstellen". Its alerts open above it.
Dialog {
    id: dialog

    required property QrCodeCreationDialog creation

    objectName: "create_qr_dialog"
    title: "Optionen auswählen"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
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

        // One option: the box and its text are one control, so a click on
        // the text ticks it too and a screen reader names the box by it.
        component Option: CheckBox {
            id: option
            property int number
            property bool active
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.preferredHeight: 48
            Layout.fillWidth: true
            // The state is the dialog's, where the two options exclude each
            // other: a click asks it, and the box shows what it holds.
            checked: option.active
            nextCheckState: function() { return option.checkState }
            onClicked: dialog.creation.toggle(option.number)
        }

        Item { Layout.preferredHeight: 10 }
        Option {
            id: first
            objectName: "create_option1"
            number: 1
            active: dialog.creation.option1
            text: "Anwohner persönlich"
        }
        Option {
            objectName: "create_option2"
            number: 2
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
            onAccepted: dialog.creation.handle_qr_code_creation()
        }
        Item { Layout.fillHeight: true }
    }

    footer: DialogFooter {
        DialogButton {
            objectName: "create_cancel"
            text: "Abbrechen"
            tone: dialog.Material.foreground
            onClicked: dialog.reject()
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
        // Above this dialog, in its window.
        function onAlertRequested(message) {
            alertDialog.createObject(dialog.contentItem.Overlay.overlay, { text: message }).open()
        }
    }

    // Where the keyboard starts, shown as such.
    onOpened: first.forceActiveFocus(Qt.TabFocusReason)
    onClosed: destroy()
}
