import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The record screen's details: per field its name and its value (a label, or
// a text field while editing), then "Abbrechen" / "Speichern" while editing.
Item {
    id: root

    required property DatensatzScreen screen

    readonly property real columnWidth: (column.width - 30) / 2

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 20

        Repeater {
            model: root.screen.details

            Row {
                id: row

                required property int index
                required property string label
                required property string value
                required property string typed
                required property var model

                spacing: 30
                height: 30

                Label {
                    objectName: "detail_label_" + row.index
                    width: root.columnWidth
                    height: 30
                    text: row.label
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }

                Label {
                    objectName: "detail_value_" + row.index
                    visible: !root.screen.edit_mode
                    width: root.columnWidth
                    height: 30
                    text: row.value
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }

                TextField {
                    objectName: "detail_field_" + row.index
                    visible: root.screen.edit_mode
                    // What is typed while a save runs would be lost with its outcome.
                    readOnly: root.screen.job.running
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.columnWidth
                    height: 20
                    topPadding: 0
                    bottomPadding: 0
                    leftPadding: 6
                    rightPadding: 6
                    verticalAlignment: TextInput.AlignVCenter
                    font.pixelSize: 14
                    text: row.typed
                    onTextEdited: row.model.typed = text
                    background: Rectangle {
                        color: "transparent"
                        radius: 3
                        border.width: parent.activeFocus ? 2 : 1
                        border.color: parent.activeFocus ? parent.Material.accentColor : parent.Material.hintTextColor
                    }
                }
            }
        }

        Row {
            visible: root.screen.edit_mode
            spacing: 30

            Button {
                objectName: "cancel_button"
                enabled: !root.screen.job.running
                width: root.columnWidth
                height: 30
                topInset: 0
                bottomInset: 0
                text: "Abbrechen"
                font.capitalization: Font.MixedCase
                highlighted: true
                onPressed: root.screen.cancel_edit()
            }

            Button {
                objectName: "save_button"
                enabled: !root.screen.job.running
                width: root.columnWidth
                height: 30
                topInset: 0
                bottomInset: 0
                text: "Speichern"
                font.capitalization: Font.MixedCase
                highlighted: true
                onPressed: root.screen.save_details()
            }
        }

        FileJobStatus {
            job: root.screen.job
            textWidth: column.width - 40
        }
    }
}
