import QtQuick
import QtQuick.Layouts
import Vexora.Ui

// One entry of the conversation list; every value comes decided from ConversationListModel.
Rectangle {
    id: row

    required property int index
    required property string uid
    required property string name
    required property bool isGroup
    required property string profileUrl
    required property string timeText
    required property string subtitleKind
    required property string subtitleText
    required property bool subtitleItalic
    required property string fileIcon
    required property string tickKind
    required property string tickGlyph
    required property color tickColor
    required property string fileGlyph
    required property bool isMute
    required property int unreadCount
    required property bool unreadVisible
    required property bool isSelected
    required property string accessibleName
    required property string initials
    required property color avatarColor
    required property color secondaryColor
    required property int subtitleWeight
    required property color rowColor
    required property color hoverColor
    // The row the keyboard is on while the list has the focus.
    property bool keyboardCurrent: false

    signal clicked

    Accessible.role: Accessible.ListItem
    Accessible.name: accessibleName
    Accessible.onPressAction: clicked()

    implicitHeight: 72
    color: pointer.containsMouse ? hoverColor : rowColor

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.clicked()
    }

    Rectangle {
        objectName: "keyboardFrame"
        anchors.fill: parent
        visible: row.keyboardCurrent
        color: "transparent"
        border.color: Theme.accentText
        border.width: 2
    }

    ContactIcon {
        id: avatar
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        name: row.name
        isGroup: row.isGroup
        profileUrl: row.profileUrl
        initials: row.initials
        avatarColor: row.avatarColor
        fontSize: 18
    }

    ColumnLayout {
        anchors.left: avatar.right
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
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
                objectName: "timeText"
                text: row.timeText
                font.pixelSize: 12
                color: row.secondaryColor
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            spacing: 0

            PlainText {
                objectName: "tick"
                visible: row.tickGlyph !== ""
                Layout.leftMargin: 4
                Layout.rightMargin: 4
                font.family: IconFont.family
                font.pixelSize: 12
                text: row.tickGlyph
                color: row.tickColor
            }
            PlainText {
                visible: row.fileGlyph.length > 0
                Layout.rightMargin: 4
                font.family: IconFont.family
                font.pixelSize: 14
                color: Theme.textSecondary
                text: row.fileGlyph
            }
            PlainText {
                objectName: "subtitle"
                Layout.fillWidth: true
                Layout.rightMargin: 4 // a text that just fits must not touch the mute mark or the badge
                text: row.subtitleText
                font.pixelSize: 14
                font.italic: row.subtitleItalic
                font.weight: row.subtitleWeight
                color: row.secondaryColor
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlainText {
                objectName: "muteMark"
                visible: row.isMute
                text: IconFont.glyph(IconFont.Muted)
                font.family: IconFont.family
                font.pixelSize: 12
                color: Theme.textSecondary
                // The row's own name already says "Muted"; a hidden mark is not there at all.
                Accessible.name: IconFont.label(IconFont.Muted)
                Accessible.ignored: !row.isMute
            }
            Item {
                visible: row.isMute && row.unreadVisible
                Layout.preferredWidth: 4
            }
            Rectangle {
                objectName: "unreadBadge"
                visible: row.unreadVisible
                Layout.preferredWidth: Math.max(18, badgeText.implicitWidth + 8)
                Layout.preferredHeight: 18
                radius: 9
                color: Theme.accent

                PlainText {
                    id: badgeText
                    anchors.centerIn: parent
                    text: row.unreadCount
                    color: Theme.onAccent
                    font.pixelSize: 12
                }
            }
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
