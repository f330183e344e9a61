import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// Laid over a list while its background file job runs: clicks and the wheel
// go nowhere, and the job's status shows in the middle.
Rectangle {
    id: root

    property FileJob job

    objectName: "file_job_shield"
    anchors.fill: parent
    visible: root.job !== null && root.job.running
    color: Qt.rgba(1, 1, 1, 0.6)
    z: 10

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: (wheel) => wheel.accepted = true
    }

    Rectangle {
        anchors.centerIn: parent
        width: status.width + 32
        height: status.height + 16
        radius: 4
        color: Material.background
        border.color: Material.dividerColor

        FileJobStatus {
            id: status
            anchors.centerIn: parent
            job: root.job
            textWidth: Math.min(root.width - 100, 400)
        }
    }
}
