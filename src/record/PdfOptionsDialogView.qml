import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import Dashboard

// "PDF Optionen": print, mail or save the certificate. Stays open after an
// action, for the next; not closed by a click outside. Escape is
// "Abbrechen". While a build runs, the entries wait and a busy indicator
// turns.
Dialog {
    id: dialog

    required property PdfOptionsDialog options
    // The opening goes with the dialog; its bindings outlive it a moment.
    readonly property FileJob job: dialog.options ? dialog.options.job : null
    readonly property bool busy: dialog.job !== null && dialog.job.running

    objectName: "pdf_options_dialog"
    title: "PDF Optionen"
    modal: true
    focus: true
    // The action under way finishes first.
    closePolicy: dialog.busy ? Popup.NoAutoClose : Popup.CloseOnEscape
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
                id: print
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
                id: save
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
            enabled: !dialog.busy
            onClicked: dialog.reject()
        }
    }

    // The system's save dialog asks before it names an existing file. A
    // typed name may come back without the "file:" scheme or the suffix;
    // save_to() takes either and fills in ".pdf".
    FileDialog {
        id: saveDialog
        fileMode: FileDialog.SaveFile
        acceptLabel: "Speichern"
        nameFilters: ["PDF files (*.pdf)"]
        defaultSuffix: "pdf"
        onAccepted: dialog.options.save_to(selectedFile.toString())
        onRejected: dialog.options.cancel_save()
        // The keyboard goes on where it left.
        onVisibleChanged: if (!visible && dialog.opened) save.forceActiveFocus(Qt.TabFocusReason)
    }

    Connections {
        target: dialog.options
        function onSaveDialogRequested() { saveDialog.open() }
    }

    // Where the keyboard starts, shown as such.
    onOpened: print.forceActiveFocus(Qt.TabFocusReason)
    onClosed: {
        dialog.options.discard()
        destroy()
    }
}
