import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The sign-in form: logo, user name, password, "remember", "Anmelden", and
// the settings button in the top right corner.
Item {
    id: root

    required property LoginScreen screen

    function applyFocus() {
        if (root.screen.focus_field === "password")
            passwordEntry.forceActiveFocus()
        else
            usernameEntry.forceActiveFocus()
    }

    Component.onCompleted: applyFocus()

    Connections {
        target: root.screen
        function onFocusRequested() { root.applyFocus() }
    }

    // The box keeps its size; its rows run on below it as they need.
    Item {
        id: box
        width: 700
        height: 250
        anchors.centerIn: parent

        Column {
            id: form
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 24
            spacing: 12
            enabled: !root.screen.busy

            Image {
                width: 200
                height: 200
                anchors.horizontalCenter: parent.horizontalCenter
                source: root.screen.logo
                fillMode: Image.PreserveAspectFit
            }

            TextField {
                id: usernameEntry
                objectName: "username_entry"
                width: 300
                height: 30
                topPadding: 4
                bottomPadding: 4
                anchors.horizontalCenter: parent.horizontalCenter
                placeholderText: "Benutzername eingeben"
                Accessible.name: "Benutzername"
                text: root.screen.username
                onTextChanged: root.screen.username = text
                // Enter only leaves the field.
                onAccepted: focus = false
            }

            TextField {
                id: passwordEntry
                objectName: "password_entry"
                width: 300
                height: 30
                topPadding: 4
                bottomPadding: 4
                anchors.horizontalCenter: parent.horizontalCenter
                placeholderText: "Passwort eingeben"
                echoMode: TextInput.Password
                Accessible.name: "Passwort"
                // Qt Quick withholds the name of a field marked as a password
                // edit; the field is still announced as one by its echo mode.
                Accessible.onPasswordEditChanged: if (Accessible.passwordEdit) Accessible.passwordEdit = false
                text: root.screen.password
                onTextChanged: root.screen.password = text
                onAccepted: root.screen.submit()
            }

            // The text belongs to the box: a click on it ticks the box, and
            // a screen reader announces it as the box's name.
            CheckBox {
                objectName: "remember_username"
                width: 300
                height: 40
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Benutzername merken"
                checked: root.screen.remember
                onToggled: root.screen.remember = checked

                // The style's own focus is a faint shade, too weak to find.
                FocusFrame {}
            }

            Item {
                width: 300
                height: 40
                anchors.horizontalCenter: parent.horizontalCenter

                Button {
                    id: loginButton
                    objectName: "login_button"
                    anchors.centerIn: parent
                    text: "Anmelden"
                    highlighted: true
                    onPressed: root.screen.submit()

                    // The style draws no focus on a filled button; the
                    // outline hugs the drawn button, not its insets.
                    FocusFrame {
                        anchors.fill: loginButton.background
                    }
                }

                // Beside the button, so that it shows in a low window too.
                BusyIndicator {
                    objectName: "busy_indicator"
                    anchors.left: loginButton.right
                    anchors.leftMargin: 12
                    anchors.verticalCenter: loginButton.verticalCenter
                    width: 40
                    height: 40
                    running: root.screen.busy
                    visible: running
                }
            }
        }
    }

    ToolButton {
        id: settingsButton
        objectName: "settings_button"
        Accessible.name: "Einstellungen"
        anchors.top: parent.top
        anchors.right: parent.right
        contentItem: MdiIcon {
            name: "cog-box"
            size: 44
            color: Material.foreground
        }
        onReleased: root.screen.open_settings()

        // Around the icon: the button itself touches the window's edges.
        FocusFrame {
            anchors.fill: settingsButton.contentItem
        }
    }
}
