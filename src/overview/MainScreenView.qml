import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dashboard

// The overview: sidebar, search bar with the add button, resident list.
// Empty when the screen could not be built.
Item {
    id: root

    required property MainScreen screen

    Loader {
        anchors.fill: parent
        active: root.screen.rv !== null
        sourceComponent: content
    }

    Component {
        id: content

        RowLayout {
            spacing: 0

            Sidebar {
                Layout.fillHeight: true
                Layout.preferredWidth: 72
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 20
                spacing: 0

                // 60 high (110 on macOS); the fields of 50 stand centred in it.
                Item {
                    objectName: "search_bar"
                    Layout.fillWidth: true
                    Layout.preferredHeight: root.screen.search_bar_height

                    RowLayout {
                        anchors.fill: parent
                        spacing: 10

                        Repeater {
                            model: root.screen.rv.columns

                            TextField {
                                required property int index
                                required property string modelData

                                objectName: "search_" + modelData
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.preferredHeight: 50
                                Layout.minimumHeight: 50
                                Layout.alignment: Qt.AlignVCenter
                                leftPadding: 10
                                rightPadding: 10
                                placeholderText: "Suche " + modelData + "..."
                                Component.onCompleted: text = root.screen.rv.search_texts[index]
                                onTextChanged: root.screen.rv.set_search_text(index, text)
                                background: Rectangle {
                                    radius: 4
                                    color: "transparent"
                                    border.width: parent.activeFocus ? 2 : 1
                                    border.color: parent.activeFocus ? parent.Material.accentColor
                                                                     : parent.Material.hintTextColor
                                }
                            }
                        }

                        Item {
                            Layout.preferredWidth: 48
                            Layout.preferredHeight: 48
                            Layout.alignment: Qt.AlignVCenter

                            RoundButton {
                                objectName: "add_button"
                                anchors.centerIn: parent
                                width: 48
                                height: 48
                                padding: 0
                                flat: true
                                contentItem: MdiIcon {
                                    name: "plus-circle-outline"
                                    size: 44
                                    color: Material.foreground
                                }
                                onPressed: root.screen.open_popup()
                            }
                        }
                    }
                }

                RVView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    rv: root.screen.rv
                }
            }
        }
    }

    Component {
        id: addDialog
        AddEntryPopupView {}
    }

    Connections {
        target: root.screen
        function onPopupOpened(popup) { addDialog.createObject(root, { popup: popup }).open() }
    }
}
