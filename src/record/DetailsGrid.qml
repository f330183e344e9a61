import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The record screen's details: per field its name and its value (a label, or
// a form field while editing), then "Abbrechen" / "Speichern" while editing.
// The names take the width the longest needs (up to half), the values the
// rest, and a value longer than its line wraps: every value reads whole.
// Scrolls when the window is too short for them.
Item {
    id: root

    required property DatensatzScreen screen

    readonly property real halfWidth: (column.width - 30) / 2
    readonly property real labelWidth: {
        let widest = 0
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i)
            if (row)
                widest = Math.max(widest, row.labelWidth)
        }
        return Math.min(Math.ceil(widest), halfWidth)
    }
    readonly property real valueWidth: column.width - 30 - labelWidth
    // A row is at least as high as a form field in both modes, so switching
    // the mode moves nothing unless a value wraps.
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
                id: rows
                model: root.screen.details

                Row {
                    id: row

                    required property int index
                    required property string name
                    required property string label
                    required property string value
                    required property string typed
                    required property var model
                    // What the name needs on one line.
                    readonly property real labelWidth: nameLabel.implicitWidth

                    spacing: 30
                    height: Math.max(root.rowHeight, nameLabel.implicitHeight,
                                     root.screen.edit_mode ? 0 : valueLabel.implicitHeight)

                    Label {
                        id: nameLabel
                        objectName: "detail_label_" + row.index
                        width: root.labelWidth
                        height: parent.height
                        text: row.label
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                    }

                    Label {
                        id: valueLabel
                        objectName: "detail_value_" + row.index
                        visible: !root.screen.edit_mode
                        width: root.valueWidth
                        height: parent.height
                        // Where the form field's text stands: the value stays put
                        // when editing starts.
                        leftPadding: 10
                        // A line of its own beside a wrapped neighbour.
                        topPadding: 10
                        bottomPadding: 10
                        text: row.value
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                    }

                    FormField {
                        id: field
                        objectName: "detail_field_" + row.index
                        visible: root.screen.edit_mode
                        // What is typed while a save runs would be lost with its outcome.
                        readOnly: root.screen.job.running
                        width: root.valueWidth
                        height: root.rowHeight
                        label: row.name
                        surface: root.Material.background
                        // The size of the value it replaces.
                        font.pixelSize: 14
                        text: row.typed
                        onTextEdited: row.model.typed = text
                        // Enter saves, as "Speichern" does.
                        onAccepted: root.screen.save_details()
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
