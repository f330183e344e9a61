import QtQuick
import QtQuick.Controls
import Dashboard

// The QR list: a card per row of the owner's codes, built only for the rows
// in sight and reused while scrolling; its file-locked dialog.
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
