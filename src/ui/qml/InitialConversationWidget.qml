import QtQuick
import Vexora.Ui

// The right pane before any conversation is chosen.
Rectangle {
    color: Theme.surface

    Rectangle {
        anchors.centerIn: parent
        width: 320
        height: 40
        radius: 24
        color: Theme.hintGround

        PlainText {
            anchors.centerIn: parent
            text: "Select a chat to start messaging"
            color: Theme.textHint
            font.pixelSize: 18
        }
    }
}
