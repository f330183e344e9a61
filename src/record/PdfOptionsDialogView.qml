import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import Dashboard

// "PDF Optionen": print, mail or save the certificate. Stays open after an
// action, for the next; not closed by a click outside. While a build runs,
// the entries wait and a busy indicator turns.
Dialog {
    id: dialog

    required property PdfOptionsDialog options
    // The opening goes with the dialog; its bindings outlive it a moment.
    readonly property FileJob job: dialog.options ? dialog.options.job : null
    readonly property bool busy: dialog.job !== null && dialog.job.running

    objectName: "pdf_options_dialog"
    title: "PDF Optionen"
    modal: true
    closePolicy: Popup.NoAutoClose
    parent: Overlay.overlay
    anchors.centerIn: parent
    padding: 0
    topPadding: 8

    contentItem: Item {
        implicitWidth: 360
        implicitHeight: entries.implicitHeight

        Column {
            id: entries
            width: parent.width

            ListItemWithIcon {
                objectName: "pdf_print"
                width: parent.width
                iconName: "printer"
                text: "Drucken"
                enabled: !dialog.busy
                onClicked: dialog.options.print_pdf()
            }
            ListItemWithIcon {
                objectName: "pdf_email"
                width: parent.width
                iconName: "email"
                text: "E-Mail senden"
                enabled: !dialog.busy
                onClicked: dialog.options.email_pdf()
            }
            ListItemWithIcon {
                objectName: "pdf_save"
                width: parent.width
                iconName: "file-download"
                text: "Speichern"
                enabled: !dialog.busy
                onClicked: dialog.options.save_pdf()
            }
        }
    }

    footer: DialogFooter {
        FileJobStatus {
            anchors.verticalCenter: parent.verticalCenter
            job: dialog.job
        }
        DialogButton {
            objectName: "pdf_cancel"
            text: "Abbrechen"
            tone: dialog.Material.foreground
            // The action under way finishes first.
            enabled: !dialog.busy
            onClicked: dialog.close()
        }
    }

    // The system's save dialog asks before it names an existing file. A
    // typed name may come back without the "file:" scheme or the suffix;
    // save_to() takes either and fills in ".pdf".
    FileDialog {
        id: saveDialog
        fileMode: FileDialog.SaveFile
        nameFilters: ["PDF files (*.pdf)"]
        defaultSuffix: "pdf"
        onAccepted: dialog.options.save_to(selectedFile.toString())
        onRejected: dialog.options.cancel_save()
    }

    Connections {
        target: dialog.options
        function onSaveDialogRequested() { saveDialog.open() }
    }

    onClosed: {
        dialog.options.discard()
        destroy()
    }
}
