import QtQuick
import Vexora.Ui

// The right pane of one conversation. Its detail page comes later; for now the header.
Rectangle {
    id: conversationScreen

    property string uid
    property string title

    color: "white"

    Rectangle {
        width: parent.width
        height: 56
        color: "#235A71"

        Text {
            objectName: "conversationTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            width: parent.width - 32
            text: conversationScreen.title
            color: "white"
            font.pixelSize: 18
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
    }
}
