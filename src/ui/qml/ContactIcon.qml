import QtQuick
import Vexora.Ui

// A round avatar: the name's initials on its colour, covered by the picture once it is there.
Item {
    id: icon

    property real radius: 20
    property string name
    property bool isGroup: false
    property string profileUrl: ""
    property real fontSize: 0
    // Rows of a list model hand in the initials and colour their model decided; other screens
    // let the rules make them from the name.
    property string initials: AvatarRules.initials(name, isGroup)
    property color avatarColor: AvatarRules.avatarColor(name)

    width: radius * 2
    height: radius * 2

    Rectangle {
        anchors.fill: parent
        radius: icon.radius
        color: icon.avatarColor

        PlainText {
            objectName: "initials"
            anchors.centerIn: parent
            text: icon.initials
            color: Theme.onAccent
            font.pixelSize: icon.fontSize > 0 ? icon.fontSize : 14
        }
    }

    // Arrives already cut to a circle (see NetworkImageSSL); until then the initials show.
    Image {
        objectName: "picture"
        anchors.fill: parent
        source: AvatarRules.avatarSource(icon.profileUrl)
        sourceSize: Qt.size(icon.radius * 4, icon.radius * 4)
        asynchronous: true
        visible: status === Image.Ready
    }
}
