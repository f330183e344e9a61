import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// "Einstellungen": the service's address, the proxies and the data file paths.
Dialog {
    id: root

    required property SettingsDialog dialog

    objectName: "settings_dialog"
    title: "Einstellungen"
    modal: true
    width: 450
    anchors.centerIn: Overlay.overlay
    visible: dialog.is_open
    closePolicy: Popup.CloseOnEscape
    onClosed: dialog.dismiss()
    Component.onCompleted: apiUrl.forceActiveFocus()

    component SettingField: TextField {
        width: 380
        height: 40
        selectByMouse: true
    }

    contentItem: Column {
        padding: 10
        spacing: 10
        width: 400

        SettingField {
            id: apiUrl
            objectName: "api_url_field"
            placeholderText: "API URL"
            text: root.dialog.api_url
            onTextChanged: root.dialog.api_url = text
            KeyNavigation.tab: httpProxy
        }
        SettingField {
            id: httpProxy
            objectName: "http_proxy_field"
            placeholderText: "HTTP Proxy"
            text: root.dialog.http_proxy
            onTextChanged: root.dialog.http_proxy = text
            KeyNavigation.tab: httpsProxy
        }
        SettingField {
            id: httpsProxy
            objectName: "https_proxy_field"
            placeholderText: "HTTPS Proxy"
            text: root.dialog.https_proxy
            onTextChanged: root.dialog.https_proxy = text
            KeyNavigation.tab: pathDatabase
        }
        SettingField {
            id: pathDatabase
            objectName: "path_database_field"
            placeholderText: "Datenbank Pfad (csv)"
            text: root.dialog.path_database
            onTextChanged: root.dialog.path_database = text
            KeyNavigation.tab: pathQrcodes
        }
        SettingField {
            id: pathQrcodes
            objectName: "path_qrcodes_field"
            placeholderText: "QRCodes Pfad (csv)"
            text: root.dialog.path_qrcodes
            onTextChanged: root.dialog.path_qrcodes = text
            KeyNavigation.tab: apiUrl
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "settings_cancel"
            text: "Abbrechen"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: root.dialog.dismiss()
        }
        Button {
            objectName: "settings_save"
            text: "Speichern"
            highlighted: true
            height: 40
            // Closing is the dialog's own decision: a failed save stays open.
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onReleased: root.dialog.save_settings()
        }
    }
}
