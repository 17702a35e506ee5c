import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Templates as T
import Vexora.Ui

// "Save as…" for one downloaded attachment: the desktop's save dialog (through its portal where
// there is one), starting in Downloads with the attachment's safe name, then the copy to the file
// the user chose; a failure is told in one line. The dialog itself asks before replacing a file.
Item {
    id: root

    readonly property alias saver: saver

    function saveAs(cachedPath, suggestedName) {
        saver.prepare(cachedPath, suggestedName)
        dialog.currentFolder = saver.startFolder
        dialog.selectedFile = saver.suggestedFile
        dialog.open()
    }

    // What accepting the dialog with `file` does: tests drive it here, as a native dialog cannot
    // be clicked offscreen.
    function acceptFile(file) {
        dialog.close()
        saver.saveTo(file)
    }

    AttachmentSaver {
        id: saver
        objectName: "attachmentSaver"
        onFinished: (succeeded) => { if (!succeeded) failure.open() }
    }

    FileDialog {
        id: dialog
        objectName: "saveAsDialog"
        fileMode: FileDialog.SaveFile
        title: saver.title
        onAccepted: saver.saveTo(selectedFile)
    }

    Dialog {
        id: failure
        readonly property PopupPalette themeColors: PopupPalette { popup: failure }
        objectName: "saveFailure"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 360
        modal: true
        title: saver.title
        standardButtons: Dialog.Ok

        Label {
            objectName: "saveFailureText"
            width: failure.availableWidth
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: saver.errorText
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
}
