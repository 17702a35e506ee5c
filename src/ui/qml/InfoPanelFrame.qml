import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vexora.Ui

// What the contact and group information panels share: the white scrolling panel, the close
// button and the large avatar. The panel's own lines follow the avatar.
Rectangle {
    id: frame

    property string uid
    property Router router
    property real windowHeight
    readonly property InfoPanelController controller: InfoPanelController {
        uid: frame.uid
        router: frame.router
    }
    default property alias content: column.data

    signal closeRequested

    width: 300
    height: Math.max(0, windowHeight - 105)
    color: Theme.surface

    PanelShadow {
        anchors.fill: parent
        z: -1
    }

    Flickable {
        id: scroller
        objectName: "infoPanelScroller"
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 0

            RoundButton {
                objectName: "infoPanelClose"
                Layout.alignment: Qt.AlignLeft
                text: IconFont.glyph(IconFont.Dismiss)
                font.family: IconFont.family
                font.pixelSize: 20
                Accessible.name: IconFont.label(IconFont.Dismiss)
                palette.button: Theme.surface
                onClicked: frame.closeRequested()
            }
            ContactIcon {
                objectName: "infoPanelAvatar"
                Layout.alignment: Qt.AlignHCenter
                radius: 75
                fontSize: 50
                name: frame.controller.name
                isGroup: frame.controller.isGroup
                profileUrl: frame.controller.profileUrl
            }
            Item { Layout.preferredHeight: 20 }
        }
    }
}
