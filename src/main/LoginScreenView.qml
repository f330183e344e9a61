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
                text: root.screen.username
                onTextChanged: root.screen.username = text
                KeyNavigation.tab: passwordEntry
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
                text: root.screen.password
                onTextChanged: root.screen.password = text
                KeyNavigation.tab: rememberBox
                onAccepted: root.screen.submit()
            }

            Row {
                width: 300
                height: 40
                anchors.horizontalCenter: parent.horizontalCenter

                CheckBox {
                    id: rememberBox
                    objectName: "remember_username"
                    width: 100
                    height: 40
                    checked: root.screen.remember
                    onToggled: root.screen.remember = checked
                }

                Label {
                    width: 200
                    height: 40
                    verticalAlignment: Text.AlignVCenter
                    text: "Benutzername merken"
                }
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
        objectName: "settings_button"
        anchors.top: parent.top
        anchors.right: parent.right
        contentItem: MdiIcon {
            name: "cog-box"
            size: 44
            color: Material.foreground
        }
        onReleased: root.screen.open_settings()
    }
}
