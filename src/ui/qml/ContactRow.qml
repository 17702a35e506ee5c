import QtQuick
import QtQuick.Layouts
import Vexora.Ui

// One roster contact: avatar, name and pin.
Rectangle {
    id: row

    required property int index
    required property string name
    required property string pinText
    required property string profileUrl
    required property string initials
    required property color avatarColor

    signal clicked

    implicitHeight: 60
    color: Theme.listGround

    MouseArea {
        anchors.fill: parent
        onClicked: row.clicked()
    }

    ContactIcon {
        id: avatar
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        name: row.name
        profileUrl: row.profileUrl
        initials: row.initials
        avatarColor: row.avatarColor
    }

    ColumnLayout {
        anchors.left: avatar.right
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 4

        PlainText {
            Layout.fillWidth: true
            text: row.name
            font.pixelSize: 14
            font.weight: Font.Medium
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PlainText {
            Layout.fillWidth: true
            text: row.pinText
            font.pixelSize: 12
            color: Theme.textSecondary
            maximumLineCount: 1
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.rowDivider
        opacity: 0.3
    }
}
