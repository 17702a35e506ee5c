import QtQuick
import QtQuick.Controls.Basic
import Vexora.Ui

// The dialogs of the message actions: the delete or retract confirmation and the forward dialog,
// neither of which closes on a click outside, and the save dialog of an attachment.
Item {
    id: dialogs

    property MessageActions actions

    Dialog {
        id: confirmation
        readonly property PopupPalette themeColors: PopupPalette { popup: confirmation }
        objectName: "confirmationDialog"
        anchors.centerIn: parent
        width: 360
        modal: true
        closePolicy: Popup.NoAutoClose
        title: "Confirmation"

        Label {
            textFormat: Text.PlainText
            objectName: "confirmationText"
            width: parent.width
            wrapMode: Text.Wrap
            text: dialogs.actions ? dialogs.actions.confirmationText : ""
        }

        footer: DialogButtonBox {
            Button {
                objectName: "confirmNo"
                text: "No"
                onClicked: { dialogs.actions.confirm(false); confirmation.close() }
            }
            Button {
                objectName: "confirmYes"
                text: "Yes"
                onClicked: { dialogs.actions.confirm(true); confirmation.close() }
            }
        }
    }

    Dialog {
        id: forwardDialog
        readonly property PopupPalette themeColors: PopupPalette { popup: forwardDialog }
        objectName: "forwardDialog"
        anchors.centerIn: parent
        width: 350
        height: Math.min(600, dialogs.height - 40)
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: Rectangle {
            color: Theme.surface
            PanelShadow {
                anchors.fill: parent
                z: -1
            }
        }

        // Made afresh at every opening: all conversations, nothing chosen.
        contentItem: Loader {
            Accessible.role: Accessible.Dialog
            Accessible.name: "Forward"
            active: forwardDialog.visible
            sourceComponent: ForwardWidget {
                onForward: (uids) => { dialogs.actions.forward(uids); forwardDialog.close() }
                onCancelled: forwardDialog.close()
            }
        }
    }

    SaveAsDialog {
        id: saveAs
        objectName: "messageSaveAs"
    }

    Connections {
        target: dialogs.actions
        function onConfirmationRequested() { confirmation.open() }
        function onForwardRequested() { forwardDialog.open() }
        function onSaveAsRequested(cachedPath, suggestedName) { saveAs.saveAs(cachedPath, suggestedName) }
    }
}
