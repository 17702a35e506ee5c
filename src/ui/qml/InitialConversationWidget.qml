import QtQuick

// The right pane before any conversation is chosen.
Rectangle {
    color: "white"

    Rectangle {
        anchors.centerIn: parent
        width: 320
        height: 40
        radius: 24
        color: Qt.rgba(0, 0, 0, 0.12)

        PlainText {
            anchors.centerIn: parent
            text: "Select a chat to start messaging"
            color: Qt.rgba(0, 0, 0, 0.38)
            font.pixelSize: 18
        }
    }
}
