import QtQuick
import QtQuick.Controls.Basic
import Vexora.Ui

// The message the next one will reply to.
Rectangle {
    id: box

    property DetailPageController controller

    implicitHeight: visible ? 50 : 0
    color: Theme.panelGround

    Rectangle {
        width: 5
        height: parent.height
        color: box.controller.replySenderColor
    }
    Column {
        x: 13
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 60
        PlainText { text: box.controller.replySender; font.pixelSize: 12; color: box.controller.replySenderColor }
        PlainText {
            width: parent.width
            text: box.controller.replyText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.italic: true
            color: Theme.textMedium
        }
    }
    ToolButton {
        objectName: "closeReply"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: IconFont.glyph(IconFont.Dismiss)
        font.family: IconFont.family
        font.pixelSize: 20
        Accessible.name: "Cancel reply"
        onClicked: box.controller.closeReply()
    }
}
