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
        boundsBehavior: Flickable.StopAtBounds
        delegate: QRCardView {}
        ScrollBar.vertical: ScrollBar {}
    }

    FileJobShield {
        job: root.list.job
    }

    Connections {
        target: root.list
        function onRetryDialogRequested(methodName) {
            lockedDialog.createObject(root.Overlay.overlay, { methodName: methodName }).open()
        }
    }

    Component {
        id: lockedDialog
        QRListLockedDialog {
            onRetryRequested: methodName => root.list.retry(methodName)
        }
    }
}
