import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// What a control's background file job is doing: a busy indicator while it
// runs, and a short line while it waits for another workstation's lock.
Row {
    id: root

    property FileJob job
    property color textColor: Material.foreground
    // Where the line must wrap; its natural width when not set.
    property real textWidth: -1

    objectName: "file_job_status"
    spacing: 8
    visible: root.job !== null && root.job.running

    BusyIndicator {
        objectName: "file_job_busy"
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        running: root.visible
    }

    Label {
        objectName: "file_job_waiting"
        anchors.verticalCenter: parent.verticalCenter
        visible: root.job !== null && root.job.waiting
        width: root.textWidth > 0 ? root.textWidth : implicitWidth
        wrapMode: Text.Wrap
        text: "Ein anderer Arbeitsplatz nutzt die Datei – bitte warten …"
        color: root.textColor
    }
}
