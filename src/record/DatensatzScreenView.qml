import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dashboard

// The record screen: the top bar with its two button groups, below it the
// details (0.4) beside the QR list (1).
FocusScope {
    id: root

    required property DatensatzScreen screen

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            objectName: "top_bar"
            Layout.fillWidth: true
            Layout.preferredHeight: 50

            // Each group keeps its size; buttons wider than their share
            // give way rather than run over the edge.
            RowLayout {
                objectName: "left_buttons"
                anchors.left: parent.left
                anchors.top: parent.top
                width: 400
                height: 50
                spacing: 20

                RecordBarButton {
                    objectName: "back_button"
                    // Where the keyboard starts when the record is shown.
                    focus: true
                    enabled: !root.screen.job.running
                    Layout.leftMargin: 10
                    Layout.topMargin: 10
                    Layout.maximumWidth: implicitWidth
                    Layout.preferredHeight: 40
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    iconName: "arrow-left"
                    text: "zur Übersicht"
                    onTriggered: root.screen.go_back()
                }
                RecordBarButton {
                    objectName: "edit_data_button"
                    enabled: !root.screen.job.running
                    Layout.topMargin: 10
                    Layout.maximumWidth: implicitWidth
                    Layout.preferredHeight: 40
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    iconName: "pencil"
                    text: "Datensatz bearbeiten"
                    onTriggered: root.screen.edit_data()
                }
                Item { Layout.fillWidth: true }
            }

            RowLayout {
                objectName: "right_buttons"
                anchors.right: parent.right
                anchors.top: parent.top
                width: 560
                height: 50
                spacing: 20

                RecordBarButton {
                    objectName: "generate_pdf_button"
                    Layout.topMargin: 10
                    Layout.maximumWidth: implicitWidth
                    Layout.preferredHeight: 40
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    iconName: "file-pdf-box"
                    text: "PDF erstellen"
                    onTriggered: root.screen.generate_pdf()
                }
                RecordBarButton {
                    objectName: "create_qr_button"
                    Layout.topMargin: 10
                    Layout.maximumWidth: implicitWidth
                    Layout.preferredHeight: 40
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    iconName: "qrcode"
                    text: "QR-Code erstellen"
                    enabled: !root.screen.creation.busy
                    busy: root.screen.creation.busy
                    onTriggered: root.screen.create_qr_code_dialog()
                }
                RecordBarButton {
                    objectName: "refresh_qr_button"
                    Layout.topMargin: 10
                    Layout.rightMargin: 10
                    Layout.maximumWidth: implicitWidth
                    Layout.preferredHeight: 40
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    iconName: "refresh"
                    // The progress of a refresh: codes asked of all.
                    text: root.screen.refresh.busy && root.screen.refresh.total > 0
                          ? "QR-Codes: " + root.screen.refresh.done + " von " + root.screen.refresh.total
                          : "QR-Code aktualisieren"
                    enabled: !root.screen.refresh.busy
                    busy: root.screen.refresh.busy
                    onTriggered: root.screen.refresh_qr_status()
                }
                Item { Layout.fillWidth: true }
            }
        }

        RowLayout {
            id: mainLayout
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 20
            spacing: 0

            DetailsGrid {
                objectName: "details_grid"
                screen: root.screen
                Layout.fillHeight: true
                Layout.preferredWidth: mainLayout.width * 0.4 / 1.4
            }

            QRRecycleViewView {
                list: root.screen.qr_rv
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
    }

    Connections {
        target: root.screen
        function onAlertRequested(message) {
            alertDialog.createObject(root.Overlay.overlay, { text: message }).open()
        }
        function onErrorDialogRequested(text) {
            errorDialog.createObject(root.Overlay.overlay, { text: text }).open()
        }
        function onCreationDialogOpened(creation) {
            creationDialog.createObject(root.Overlay.overlay, { creation: creation }).open()
        }
    }

    // The new code's row met another workstation's lock: "Erneut versuchen"
    // appends that same row, giving up says which code the service has alone.
    Connections {
        target: root.screen.creation
        function onLockedDialogRequested() {
            const locked = lockedDialog.createObject(root.Overlay.overlay)
            locked.retryRequested.connect(() => {
                root.screen.creation.retry_append()
                locked.close()
            })
            locked.closed.connect(() => root.screen.creation.cancel_append())
            locked.open()
        }
    }

    Connections {
        target: root.screen.certificate
        function onOptionsOpened(options) {
            pdfOptionsDialog.createObject(root.Overlay.overlay, { options: options }).open()
        }
    }

    Component {
        id: alertDialog
        DatensatzAlertDialog {}
    }
    Component {
        id: errorDialog
        ErrorDialog {}
    }
    Component {
        id: creationDialog
        QrCodeCreationDialogView {}
    }
    Component {
        id: lockedDialog
        QRListLockedDialog {}
    }
    Component {
        id: pdfOptionsDialog
        PdfOptionsDialogView {}
    }
}
