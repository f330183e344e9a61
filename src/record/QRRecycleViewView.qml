import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The QR list: a card per row of the owner's codes, built only for the rows
// in sight and reused while scrolling; a line in their place when the owner
// has none; its file-locked dialog.
Item {
    id: root

    required property QRRecycleView list

    ListView {
        id: view
        objectName: "qr_list"
        anchors.fill: parent
        clip: true
        model: root.list
        reuseItems: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        delegate: QRCardView {}
        // Shown whenever there is more than fits, not only while scrolling.
        ScrollBar.vertical: ScrollBar {
            policy: view.contentHeight > view.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
    }

    // Why the QR code file could not be read, in place of the cards.
    FileProblemLine {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        text: root.list.load_problem
    }

    Label {
        objectName: "qr_list_empty"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        visible: root.list.loaded && view.count === 0 && !root.list.job.running
                 && root.list.load_problem === ""
        wrapMode: Text.Wrap
        text: "Für diesen Bewohner gibt es noch keine QR-Codes."
        color: Material.secondaryTextColor
        font.pixelSize: 15
    }

    FileJobShield {
        job: root.list.job
    }

    Connections {
        target: root.list
        function onPickerDialogOpened(picker) {
            pickerDialog.createObject(root.Overlay.overlay, { picker: picker })
        }
        function onRetryDialogRequested(methodName) {
            lockedDialog.createObject(root.Overlay.overlay, { methodName: methodName }).open()
        }
        // A new code, appended below the rows in sight.
        function onRowRevealRequested(row) {
            view.positionViewAtIndex(row, ListView.Contain)
        }
    }

    Component {
        id: pickerDialog
        PickerDialogView {}
    }

    Component {
        id: lockedDialog
        QRListLockedDialog {
            onRetryRequested: methodName => root.list.retry(methodName)
        }
    }
}
