import QtQuick
import Vexora.Ui

// One participant offered for a mention: the avatar and two lines, which the model words for
// roster contacts and strangers alike.
Rectangle {
    id: row

    required property int index
    required property string name
    required property string profileUrl
    required property string firstLine
    required property string secondLine
    required property string accessibleName
    required property color background

    signal clicked

    implicitHeight: Math.max(avatar.height, lines.implicitHeight) + 16 + divider.height
    color: row.background

    Accessible.role: Accessible.ListItem
    Accessible.name: row.accessibleName
    Accessible.onPressAction: row.clicked()

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.clicked()
    }

    ContactIcon {
        id: avatar
        x: 8
        y: 8
        radius: 16
        name: row.name
        profileUrl: row.profileUrl
    }

    Column {
        id: lines
        anchors.left: avatar.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 8
        spacing: 2

        PlainText {
            objectName: "firstLine"
            width: parent.width
            text: row.firstLine
            font.pixelSize: 12
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PlainText {
            objectName: "secondLine"
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: row.secondLine
            font.pixelSize: 12
            color: Theme.textMuted
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Rectangle {
        id: divider
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.divider
    }
}
