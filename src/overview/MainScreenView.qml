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

                // Where the seven columns stand: the same for the headings,
                // the search fields and the rows' values.
                QtObject {
                    id: columns

                    readonly property var names: root.screen.rv.columns
                    readonly property real spacing: 10
                    // Where a field's text starts, and a heading's and a
                    // row's value with it.
                    readonly property real textInset: 10
                    // Short values (salutation, house number, postcode) get a
                    // column as wide as its heading or a narrow field's hint;
                    // the names, the street and the town share the rest.
                    readonly property var weights: ({ "Vorname": 1, "Nachname": 1, "Strasse": 1.2, "Ort": 1 })
                    readonly property real available:
                        searchBar.width - addBox.width - spacing * names.length
                    readonly property var widths: {
                        const hint = shortHintMetrics.advanceWidth("Suche...")
                        const least = names.map(name => Math.ceil(Math.max(headingMetrics.advanceWidth(name), hint))
                                                        + 2 * textInset + 2)
                        let fixed = 0
                        let shares = 0
                        names.forEach((name, i) => {
                            if (weights[name])
                                shares += weights[name]
                            else
                                fixed += least[i]
                        })
                        const perShare = shares > 0 ? Math.max(0, available - fixed) / shares : 0
                        return names.map((name, i) => weights[name] ? Math.max(least[i], perShare * weights[name])
                                                                    : least[i])
                    }
                }

                FontMetrics {
                    id: shortHintMetrics
                    font.pixelSize: 14
                }
                FontMetrics {
                    id: headingMetrics
                    font.pixelSize: 12
                    font.weight: Font.Medium
                }

                // The column names, whole, above their search fields.
                Row {
                    objectName: "column_headings"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 24
                    spacing: columns.spacing

                    Repeater {
                        model: columns.names

                        Label {
                            required property int index
                            required property string modelData

                            objectName: "heading_" + modelData
                            width: columns.widths[index]
                            height: 24
                            leftPadding: columns.textInset
                            rightPadding: columns.textInset
                            verticalAlignment: Text.AlignBottom
                            text: modelData
                            font: headingMetrics.font
                            color: Material.secondaryTextColor
                        }
                    }
                }

                // 60 high (110 on macOS); the fields of 50 stand centred in it.
                Item {
                    id: searchBar

                    objectName: "search_bar"
                    Layout.fillWidth: true
                    Layout.preferredHeight: root.screen.search_bar_height

                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: columns.spacing

                        Repeater {
                            model: columns.names

                            SearchField {
                                required property int index
                                required property string modelData

                                objectName: "search_" + modelData
                                width: columns.widths[index]
                                height: 50
                                leftPadding: columns.textInset
                                rightPadding: columns.textInset
                                column: modelData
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
                            id: addButton
                            objectName: "add_button"
                            anchors.centerIn: parent
                            width: 48
                            height: 48
                            padding: 0
                            flat: true
                            Accessible.name: "Bewohner hinzufügen"
                            contentItem: MdiIcon {
                                name: "plus-circle-outline"
                                size: 44
                                color: Material.foreground
                            }
                            onPressed: root.screen.open_popup()
                            // A flat round button shows no focus of its own.
                            FocusFrame {
                                target: addButton
                                radius: width / 2
                            }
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
                    columnWidths: columns.widths
                    columnSpacing: columns.spacing
                    textInset: columns.textInset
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
