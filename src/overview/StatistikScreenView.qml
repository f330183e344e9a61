import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dashboard

// The statistics: sidebar and the month table ("Monat", "Verwendet"), its
// thirteen rows scrolling when the window is too short for them.
Item {
    id: root

    required property StatistikScreen screen

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Sidebar {
            Layout.fillHeight: true
            Layout.preferredWidth: 72
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Pane {
                objectName: "month_table"
                Layout.fillWidth: true
                Layout.fillHeight: true
                padding: 20
                Material.elevation: 0

                Flickable {
                    id: scroller
                    objectName: "month_table_scroll"
                    anchors.fill: parent
                    contentWidth: width
                    contentHeight: table.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    // Always shown while rows lie out of view, so that a short
                    // window says there is more.
                    ScrollBar.vertical: ScrollBar {
                        policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                    }

                    Column {
                        id: table
                        width: scroller.width

                        component TableRow: Row {
                            id: tableRow

                            property string monthText
                            property string countText
                            property bool header: false

                            height: 48
                            spacing: 24

                            Label {
                                // A column is 30 wide at the least and grows to fit its texts.
                                width: Math.max(30, implicitWidth, 140)
                                height: parent.height
                                verticalAlignment: Text.AlignVCenter
                                text: tableRow.monthText
                                font.bold: tableRow.header
                            }
                            Label {
                                width: Math.max(30, implicitWidth, 100)
                                height: parent.height
                                verticalAlignment: Text.AlignVCenter
                                text: tableRow.countText
                                font.bold: tableRow.header
                            }
                        }

                        TableRow {
                            monthText: "Monat"
                            countText: "Verwendet"
                            header: true
                        }
                        Rectangle {
                            width: parent.width
                            height: 1
                            color: Material.dividerColor
                        }
                        FileJobStatus {
                            job: root.screen.job
                        }
                        // Why the QR code file could not be read, in place of the counts.
                        FileProblemLine {
                            width: parent.width
                            text: root.screen.load_problem
                        }
                        Repeater {
                            model: root.screen.table

                            TableRow {
                                required property string month
                                required property int count

                                objectName: "month_row_" + month
                                monthText: month
                                countText: count
                            }
                        }
                    }
                }
            }
        }
    }
}
