import QtQuick
import Vexora.Ui

// The soft shadow that lifts a panel off the messages: it falls on the left and below the
// item it fills, outside it, and fades out over `size` pixels.
Item {
    id: shadow

    property real size: 12
    property color shade: Theme.panelShadow

    Rectangle {
        x: -shadow.size
        width: shadow.size
        height: parent.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: shadow.shade }
        }
    }
    Rectangle {
        y: parent.height
        width: parent.width
        height: shadow.size
        gradient: Gradient {
            GradientStop { position: 0; color: shadow.shade }
            GradientStop { position: 1; color: "transparent" }
        }
    }
}
