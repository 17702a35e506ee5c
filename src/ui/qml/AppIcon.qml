import QtQuick

// The application's mark, drawn rather than loaded so it scales cleanly.
Rectangle {
    id: icon

    property real size: 150

    width: size
    height: size
    radius: size * 0.22
    color: "#235A71"

    Rectangle {
        anchors.centerIn: parent
        width: icon.size * 0.62
        height: icon.size * 0.46
        radius: icon.size * 0.1
        color: "white"

        PlainText {
            anchors.centerIn: parent
            text: "V"
            color: "#235A71"
            font.pixelSize: icon.size * 0.34
            font.bold: true
        }
    }
}
