import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The one window: the screen manager's current screen and the snackbar.
ApplicationWindow {
    id: window

    required property LoginApp app

    visible: false
    width: 1280
    height: 800
    // The screens are laid out for no less: a screen of 1024 x 700 with the
    // window's title bar (and the taskbar) above and below it.
    minimumWidth: 1024
    minimumHeight: 640
    Material.theme: Material.Light
    Material.primary: Material.Teal
    Material.accent: Material.Teal

    ScreenManagerView {
        anchors.fill: parent
    }

    Snackbar {
        id: snackbar
    }

    // The dialogs the application object opens, one of each kind at a time.
    Loader {
        active: window.app.settings_dialog !== null
        sourceComponent: SettingsDialogView {
            dialog: window.app.settings_dialog
        }
    }

    Loader {
        active: window.app.update_dialog !== null
        sourceComponent: UpdatePromptView {
            prompt: window.app.update_dialog
        }
    }

    Connections {
        target: window.app
        function onSnackbar(text) { snackbar.show(text) }
    }
    Connections {
        target: SharedScreenManager
        function onSnackbarRequested(text) { snackbar.show(text) }
    }
}
