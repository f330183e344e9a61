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

                    readonly property real rowHeight: 40
                    // Moves the view by `delta`, within the table.
                    function scrollBy(delta) {
                        scroller.contentY = Math.max(0, Math.min(scroller.contentHeight - scroller.height,
                                                                 scroller.contentY + delta))
                    }

                    objectName: "month_table_scroll"
                    anchors.fill: parent
                    contentWidth: width
                    contentHeight: table.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    // In a window too short for the rows the keyboard scrolls
                    // them too.
                    activeFocusOnTab: contentHeight > height
                    Accessible.role: Accessible.Pane
                    Accessible.name: "Verwendete QR-Codes je Monat"
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Down)
                            scroller.scrollBy(scroller.rowHeight)
                        else if (event.key === Qt.Key_Up)
                            scroller.scrollBy(-scroller.rowHeight)
                        else if (event.key === Qt.Key_PageDown)
                            scroller.scrollBy(scroller.height)
                        else if (event.key === Qt.Key_PageUp)
                            scroller.scrollBy(-scroller.height)
                        else if (event.key === Qt.Key_End)
                            scroller.scrollBy(scroller.contentHeight)
                        else if (event.key === Qt.Key_Home)
                            scroller.scrollBy(-scroller.contentHeight)
                        else
                            return
                        event.accepted = true
                    }
                    // Always shown while rows lie out of view, so that a short
                    // window says there is more.
                    ScrollBar.vertical: ScrollBar {
                        Accessible.name: "Monatstabelle blättern"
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

                            height: scroller.rowHeight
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

                FocusFrame {
                    visible: scroller.activeFocus
                }
            }
        }
    }
}
