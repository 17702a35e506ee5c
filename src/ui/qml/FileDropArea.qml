import QtQuick
import Vexora.Ui

// Files dragged over the open conversation: a highlight shows where they go; a drop hands them
// to the upload controller.
DropArea {
    id: area

    required property UploadDialogController controller

    objectName: "fileDropArea"
    keys: ["text/uri-list"]
    // A tile dragged out of this window carries a file that is already in the chat: the drag
    // only passes over the conversation on its way out.
    onEntered: (drag) => { if (drag.source) drag.accepted = false }
    onDropped: (drop) => {
        if (drop.hasUrls) {
            drop.acceptProposedAction()
            area.controller.dropFiles(drop.urls)
        }
    }

    Rectangle {
        objectName: "dropHighlight"
        anchors.fill: parent
        anchors.margins: 8
        visible: area.containsDrag
        radius: 8
        color: Theme.accentWash
        border.color: Theme.accentText
        border.width: 2

        Column {
            anchors.centerIn: parent
            spacing: 4
            PlainText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: IconFont.glyph(IconFont.AttachFile)
                font.family: IconFont.family
                font.pixelSize: 48
                color: Theme.accentText
            }
            PlainText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Drop the file to send it to this chat"
                font.pixelSize: 16
                color: Theme.accentText
            }
        }
    }
}
