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

    component SettingField: FormField {
        width: root.availableWidth
    }

    contentItem: Column {
        // Room above the first field for its label once it floats.
        topPadding: 8
        spacing: 16

        SettingField {
            id: apiUrl
            objectName: "api_url_field"
            label: "API URL"
            text: root.dialog.api_url
            onTextChanged: root.dialog.api_url = text
            KeyNavigation.tab: httpProxy
        }
        SettingField {
            id: httpProxy
            objectName: "http_proxy_field"
            label: "HTTP Proxy"
            text: root.dialog.http_proxy
            onTextChanged: root.dialog.http_proxy = text
            KeyNavigation.tab: httpsProxy
        }
        SettingField {
            id: httpsProxy
            objectName: "https_proxy_field"
            label: "HTTPS Proxy"
            text: root.dialog.https_proxy
            onTextChanged: root.dialog.https_proxy = text
            KeyNavigation.tab: pathDatabase
        }
        SettingField {
            id: pathDatabase
            objectName: "path_database_field"
            label: "Datenbank Pfad (csv)"
            text: root.dialog.path_database
            onTextChanged: root.dialog.path_database = text
            KeyNavigation.tab: pathQrcodes
        }
        SettingField {
            id: pathQrcodes
            objectName: "path_qrcodes_field"
            label: "QRCodes Pfad (csv)"
            text: root.dialog.path_qrcodes
            onTextChanged: root.dialog.path_qrcodes = text
            KeyNavigation.tab: apiUrl
        }
    }

    footer: DialogFooter {
        DialogButton {
            objectName: "settings_cancel"
            text: "Abbrechen"
            tone: root.Material.foreground
            onClicked: root.dialog.dismiss()
        }
        DialogButton {
            objectName: "settings_save"
            text: "Speichern"
            raised: true
            // Closing is the dialog's own decision: a failed save stays open.
            onReleased: root.dialog.save_settings()
        }
    }
}
