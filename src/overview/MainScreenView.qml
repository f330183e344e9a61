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

                // 60 high (110 on macOS); the fields of 50 stand centred in it,
                // in equal columns the list's rows follow.
                Item {
                    id: searchBar

                    readonly property real columnSpacing: 10
                    // Where a field's text starts, and a row's value with it.
                    readonly property real textInset: 10
                    readonly property int columnCount: root.screen.rv.columns.length
                    readonly property real columnWidth:
                        (width - addBox.width - columnSpacing * columnCount) / columnCount

                    objectName: "search_bar"
                    Layout.fillWidth: true
                    Layout.preferredHeight: root.screen.search_bar_height

                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: searchBar.columnSpacing

                        Repeater {
                            model: root.screen.rv.columns

                            SearchField {
                                required property int index
                                required property string modelData

                                objectName: "search_" + modelData
                                width: searchBar.columnWidth
                                height: 50
                                leftPadding: searchBar.textInset
                                rightPadding: searchBar.textInset
                                label: "Suche " + modelData + "..."
                                surface: root.Material.background
                                Component.onCompleted: text = root.screen.rv.search_texts[index]
                                onTextChanged: root.screen.rv.set_search_text(index, text)
                            }
                        }
                    }

                    Item {
                        id: addBox
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 48
                        height: 48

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

                // Why the register could not be read, in place of the empty list.
                FileProblemLine {
                    Layout.fillWidth: true
                    bottomMargin: 10
                    text: root.screen.rv.load_problem
                }

                RVView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    rv: root.screen.rv
                    columnWidth: searchBar.columnWidth
                    columnSpacing: searchBar.columnSpacing
                    textInset: searchBar.textInset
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
