import QtQuick
import Vexora.Ui

// One group participant: avatar, two lines, and the admin badge.
Item {
    id: row

    required property int index
    required property string name
    required property string profileUrl
    required property string firstLine
    required property string secondLine
    required property bool isAdmin
    required property bool clickable

    signal clicked

    implicitHeight: Math.max(avatar.height, lines.implicitHeight) + 16 + divider.height

    MouseArea {
        anchors.fill: parent
        cursorShape: row.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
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
        anchors.right: badge.visible ? badge.left : parent.right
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
            text: row.secondLine
            font.pixelSize: 12
            color: Theme.textMuted
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Rectangle {
        id: badge
        objectName: "adminBadge"
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 8
        visible: row.isAdmin
        width: badgeText.implicitWidth + 4
        height: badgeText.implicitHeight + 4
        radius: 4
        color: "transparent"
        border.color: Theme.success

        PlainText {
            id: badgeText
            anchors.centerIn: parent
            text: "Group Admin"
            font.pixelSize: 10
            color: Theme.success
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
