import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// "Einstellungen": the service's address, the proxies and the data file paths.
// Tab runs through the fields and on to the buttons; Enter in a field saves,
// Escape cancels.
Dialog {
    id: root

    required property SettingsDialog dialog

    objectName: "settings_dialog"
    title: "Einstellungen"
    modal: true
    focus: true
    // 450 wide, and wider as far as the window allows when a value (a long
    // path on the shared drive) would not fit, so that it reads whole.
    readonly property real widestText: Math.max(apiUrl.contentWidth, httpProxy.contentWidth,
                                                httpsProxy.contentWidth, pathDatabase.contentWidth,
                                                pathQrcodes.contentWidth)
    width: Math.min(Math.max(450, widestText + apiUrl.leftPadding + apiUrl.rightPadding + leftPadding
                                  + rightPadding + 4),
                    Overlay.overlay ? Overlay.overlay.width - 32 : 450)
    anchors.centerIn: Overlay.overlay
    visible: dialog.is_open
    closePolicy: Popup.CloseOnEscape
    onOpened: apiUrl.forceActiveFocus()
    onRejected: root.dialog.dismiss()

    component SettingField: FormField {
        width: root.availableWidth
        onAccepted: root.dialog.save_settings()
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
        }
        SettingField {
            id: httpProxy
            objectName: "http_proxy_field"
            label: "HTTP Proxy"
            text: root.dialog.http_proxy
            onTextChanged: root.dialog.http_proxy = text
        }
        SettingField {
            id: httpsProxy
            objectName: "https_proxy_field"
            label: "HTTPS Proxy"
            text: root.dialog.https_proxy
            onTextChanged: root.dialog.https_proxy = text
        }
        SettingField {
            id: pathDatabase
            objectName: "path_database_field"
            label: "Datenbank Pfad (csv)"
            text: root.dialog.path_database
            onTextChanged: root.dialog.path_database = text
        }
        SettingField {
            id: pathQrcodes
            objectName: "path_qrcodes_field"
            label: "QRCodes Pfad (csv)"
            text: root.dialog.path_qrcodes
            onTextChanged: root.dialog.path_qrcodes = text
        }
    }

    footer: DialogFooter {
        DialogButton {
            objectName: "settings_cancel"
            text: "Abbrechen"
            tone: root.Material.foreground
            onClicked: root.reject()
        }
        DialogButton {
            objectName: "settings_save"
            text: "Speichern"
            raised: true
            // Closing is the dialog's own decision: a failed save stays open.
            onClicked: root.dialog.save_settings()
        }
    }
}
