import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The record screen's details: per field its name and its value (a label, or
// a form field while editing), then "Abbrechen" / "Speichern" while editing.
// Scrolls when the window is too short for them.
Item {
    id: root

    required property DatensatzScreen screen

    readonly property real columnWidth: (column.width - 30) / 2
    // A row is as high as a form field in both modes, so switching the mode
    // moves nothing.
    readonly property real rowHeight: 40

    Flickable {
        id: flick
        objectName: "details_flick"
        anchors.fill: parent
        clip: true
        contentWidth: width
        // The margins go with the content, so the last row scrolls clear of the edge.
        contentHeight: column.implicitHeight + 20
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            objectName: "details_scroll_bar"
            policy: flick.contentHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        // Scrolls so that `item` (a part of the content) is in sight.
        function reveal(item) {
            const top = item.mapToItem(column, 0, 0).y + column.y
            const bottom = top + item.height
            if (top < contentY)
                contentY = Math.max(0, top - 10)
            else if (bottom > contentY + height)
                contentY = Math.min(contentHeight - height, bottom - height + 10)
        }

        Column {
            id: column
            x: 10
            y: 10
            // Room for the scroll bar on the right.
            width: flick.width - 30
            spacing: 10

            Repeater {
                model: root.screen.details

                Row {
                    id: row

                    required property int index
                    required property string name
                    required property string label
                    required property string value
                    required property string typed
                    required property var model

                    spacing: 30
                    height: root.rowHeight

                    Label {
                        objectName: "detail_label_" + row.index
                        width: root.columnWidth
                        height: parent.height
                        text: row.label
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }

                    Label {
                        objectName: "detail_value_" + row.index
                        visible: !root.screen.edit_mode
                        width: root.columnWidth
                        height: parent.height
                        // Where the form field's text stands: the value stays put
                        // when editing starts.
                        leftPadding: 10
                        text: row.value
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }

                    FormField {
                        id: field
                        objectName: "detail_field_" + row.index
                        visible: root.screen.edit_mode
                        // What is typed while a save runs would be lost with its outcome.
                        readOnly: root.screen.job.running
                        width: root.columnWidth
                        height: parent.height
                        label: row.name
                        surface: root.Material.background
                        // The size of the value it replaces.
                        font.pixelSize: 14
                        text: row.typed
                        onTextEdited: row.model.typed = text
                        // A value longer than the field shows its start, not its end,
                        // unless the cursor is being used.
                        function showStart() {
                            if (!activeFocus) {
                                cursorPosition = 0
                                ensureVisible(0)
                            }
                        }
                        onTextChanged: showStart()
                        onVisibleChanged: showStart()
                        // Leaving read-only puts the cursor at the end.
                        onReadOnlyChanged: showStart()
                        onActiveFocusChanged: activeFocus ? flick.reveal(field) : showStart()
                    }
                }
            }

            Row {
                id: buttons
                visible: root.screen.edit_mode
                anchors.right: parent.right
                spacing: 8
                topPadding: 6

                DialogButton {
                    id: cancel
                    objectName: "cancel_button"
                    enabled: !root.screen.job.running
                    raised: true
                    text: "Abbrechen"
                    onClicked: root.screen.cancel_edit()
                    onActiveFocusChanged: if (activeFocus) flick.reveal(cancel)
                }

                DialogButton {
                    id: save
                    objectName: "save_button"
                    enabled: !root.screen.job.running
                    raised: true
                    text: "Speichern"
                    onClicked: root.screen.save_details()
                    onActiveFocusChanged: if (activeFocus) flick.reveal(save)
                }
            }

            FileJobStatus {
                job: root.screen.job
                textWidth: column.width - 40
            }
        }
    }
}
