import QtQuick
import Vexora.Ui

// The application's mark, drawn rather than loaded so it scales cleanly.
Rectangle {
    id: icon

    property real size: 150

    width: size
    height: size
    radius: size * 0.22
    color: Theme.accent

    Rectangle {
        anchors.centerIn: parent
        width: icon.size * 0.62
        height: icon.size * 0.46
        radius: icon.size * 0.1
        color: Theme.onAccent

        PlainText {
            anchors.centerIn: parent
            text: "V"
            color: Theme.accent
            font.pixelSize: icon.size * 0.34
            font.bold: true
        }
    }
}
