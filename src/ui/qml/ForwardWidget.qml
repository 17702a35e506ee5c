import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vexora.Ui

// The forward dialog's content: search, the conversations with their tick boxes, the names of
// the chosen ones. It only collects the choice; the caller sends.
Rectangle {
    id: widget

    signal forward(var uids)
    signal cancelled

    color: Theme.surface

    ForwardListModel {
        id: choices
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        PlainText {
            text: "Forward message"
            font.pixelSize: 20
            font.weight: Font.Normal
        }

        TextField {
            id: search
            objectName: "forwardSearch"
            Layout.fillWidth: true
            placeholderText: "Search"
            maximumLength: 50
            focus: true
            Accessible.name: "Search"
            background: Rectangle {
                radius: height / 2
                color: Theme.fieldGround
                border.color: Theme.fieldBorder
            }
            onTextChanged: choices.search(text)
            Component.onCompleted: forceActiveFocus()
            Keys.onDownPressed: list.forceActiveFocus()
        }

        Rectangle {
            objectName: "limitBanner"
            Layout.fillWidth: true
            implicitHeight: bannerText.implicitHeight + 12
            radius: 4
            color: Theme.alertGround
            // Keeps its space while invisible.
            opacity: choices.showLimitWarning ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 300 } }

            PlainText {
                id: bannerText
                anchors.centerIn: parent
                text: "You can be forward up to 10 chats"
                color: Theme.alert
            }
        }

        ListView {
            id: list
            objectName: "forwardList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: choices
            ScrollBar.vertical: ScrollBar {}
            // By keyboard: Up/Down move through the chats, Space ticks, Up on the first goes back
            // to the search.
            activeFocusOnTab: true
            Keys.onSpacePressed: choices.toggle(currentIndex)
            Keys.onUpPressed: (event) => {
                if (currentIndex <= 0)
                    search.forceActiveFocus()
                else
                    event.accepted = false
            }

            delegate: Item {
                id: entry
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
                required property string accessibleName
                required property bool isMute
                required property int unreadCount
                required property bool unreadVisible
                required property bool ticked
                required property string tickBoxGlyph
                required property color tickBoxColor
                required property string initials
                required property color avatarColor
                required property color secondaryColor
                required property int subtitleWeight
                required property color rowColor
                required property color hoverColor

                width: list.width
                height: rowWidget.implicitHeight + 1
                focus: ListView.isCurrentItem
                Accessible.role: Accessible.CheckBox
                Accessible.name: entry.name
                Accessible.checkable: true
                Accessible.checked: entry.ticked
                Accessible.onToggleAction: choices.toggle(entry.index)
                Accessible.onPressAction: choices.toggle(entry.index)

                ConversationRowWidget {
                    id: rowWidget
                    anchors.left: parent.left
                    anchors.right: tickBox.left
                    color: Theme.surface
                    index: entry.index
                    uid: entry.uid
                    name: entry.name
                    isGroup: entry.isGroup
                    profileUrl: entry.profileUrl
                    timeText: entry.timeText
                    subtitleKind: entry.subtitleKind
                    subtitleText: entry.subtitleText
                    subtitleItalic: entry.subtitleItalic
                    fileIcon: entry.fileIcon
                    tickKind: entry.tickKind
                    tickGlyph: entry.tickGlyph
                    tickColor: entry.tickColor
                    fileGlyph: entry.fileGlyph
                    accessibleName: entry.accessibleName
                    isMute: entry.isMute
                    unreadCount: entry.unreadCount
                    unreadVisible: entry.unreadVisible
                    isSelected: false
                    initials: entry.initials
                    avatarColor: entry.avatarColor
                    secondaryColor: entry.secondaryColor
                    subtitleWeight: entry.subtitleWeight
                    rowColor: entry.rowColor
                    hoverColor: entry.hoverColor
                    onClicked: choices.toggle(entry.index)
                }
                ToolButton {
                    id: tickBox
                    objectName: "tick_" + entry.name
                    anchors.right: parent.right
                    anchors.verticalCenter: rowWidget.verticalCenter
                    text: entry.tickBoxGlyph
                    font.family: IconFont.family
                    font.pixelSize: 22
                    palette.buttonText: entry.tickBoxColor
                    // The keyboard ticks on the row (Space); a click leaves it where it was.
                    focusPolicy: Qt.NoFocus
                    // The row itself is the tick box a screen reader reads.
                    Accessible.ignored: true
                    onClicked: choices.toggle(entry.index)
                }
                Rectangle {
                    objectName: "forwardFocusFrame"
                    anchors.fill: parent
                    visible: entry.activeFocus
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.accentText
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.listDivider
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.barDivider
        }

        PlainText {
            objectName: "selectedNames"
            Layout.fillWidth: true
            text: choices.selectedNames
            color: Theme.accentText
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "forwardCancel"
                text: "Cancel"
                onClicked: widget.cancelled()
                Keys.onReturnPressed: widget.cancelled()
                Keys.onEnterPressed: widget.cancelled()
            }
            Button {
                objectName: "forwardConfirm"
                text: "Forward"
                onClicked: widget.forward(choices.selectedUids)
                Keys.onReturnPressed: widget.forward(choices.selectedUids)
                Keys.onEnterPressed: widget.forward(choices.selectedUids)
            }
        }
    }
}
