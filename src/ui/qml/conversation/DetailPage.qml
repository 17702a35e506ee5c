import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vexora.Ui

// One open conversation: header, messages (newest at the bottom), reply box and composer.
Rectangle {
    id: detail

    property string uid
    property real windowWidth: width + 350

    color: "#ECE5DD"

    ConversationPage {
        id: page
        uid: detail.uid
    }

    Binding {
        target: page.messages
        property: "bubbleTextWidth"
        value: Math.max(200, detail.windowWidth / 2 - 16)
        when: page.messages !== null
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "detailHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: "#235A71"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 10

                ContactIcon {
                    radius: 18
                    name: page.title
                    isGroup: page.isGroup
                    profileUrl: page.profileUrl

                    TapHandler {
                        onTapped: page.menuSelected(page.isGroup ? 1 : 4)
                    }
                }
                Text {
                    objectName: "detailTitle"
                    Layout.fillWidth: true
                    text: page.title
                    color: "white"
                    font.pixelSize: 18
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                }
                ToolButton {
                    objectName: "detailMenuButton"
                    text: "\u22EE"
                    font.pixelSize: 22
                    palette.buttonText: "white"
                    onClicked: menu.open()

                    Menu {
                        id: menu
                        y: parent.height

                        Repeater {
                            model: page.menuEntries
                            delegate: MenuItem {
                                required property var modelData
                                text: modelData.label
                                height: 32
                                onTriggered: page.menuSelected(modelData.value)
                            }
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: page.loading ? 30 : 0

            BusyIndicator {
                anchors.centerIn: parent
                width: 24
                height: 24
                running: page.loading
                visible: page.loading
            }
        }

        ListView {
            id: list
            objectName: "messageList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            verticalLayoutDirection: ListView.BottomToTop
            reuseItems: true
            spacing: 4
            topMargin: 8
            bottomMargin: 8
            model: page.messages
            delegate: MessageRow {
                width: list.width
                page: page
            }

            // Distance from the newest end, as the page's scroll rules read it.
            readonly property real newestEndY: originY + contentHeight - height + bottomMargin
            onContentYChanged: page.scrolled(Math.max(0, newestEndY - contentY),
                                             Math.max(0, contentHeight - height))
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: "#D0D0D0"
        }

        ReplyBox {
            Layout.fillWidth: true
            visible: page.hasReply
            page: page
        }

        Composer {
            id: composer
            Layout.fillWidth: true
            page: page
        }
    }

    RoundButton {
        objectName: "scrollDownButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 40
        anchors.bottomMargin: 100
        width: 40
        height: 40
        text: "\u2193"
        opacity: page.scrollDownShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        onClicked: page.scrollDownTapped()
    }

    Dialog {
        id: confirmClear
        objectName: "clearDialog"
        anchors.centerIn: parent
        modal: true
        title: "Confirmation"

        Label { text: "Are you sure you want to clear history?" }

        footer: DialogButtonBox {
            Button {
                text: "No"
                onClicked: { page.confirmClear(false); confirmClear.close() }
            }
            Button {
                text: "Yes"
                onClicked: { page.confirmClear(true); confirmClear.close() }
            }
        }
    }

    Connections {
        target: page
        function onJumpRequested(index, alignment) {
            if (index === 0)
                list.positionViewAtBeginning()
            else
                list.positionViewAtIndex(index, alignment > 0 ? ListView.Center : ListView.Beginning)
        }
        function onClearConfirmationRequested() { confirmClear.open() }
    }
}
