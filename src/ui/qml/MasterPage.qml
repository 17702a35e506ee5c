import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vexora.Ui

// The left pane: application bar, update banner, search and the conversation list.
Rectangle {
    id: page

    property Router router
    readonly property alias conversations: conversations
    readonly property alias controller: controller
    readonly property alias menu: menu

    color: Theme.surface

    ConversationListModel {
        id: conversations
        router: page.router
    }

    MasterPageController {
        id: controller
        router: page.router
        conversations: conversations
    }

    function focusSearch() {
        searchField.forceActiveFocus()
        searchField.selectAll()
    }
    Shortcut {
        sequence: "Ctrl+K"
        onActivated: page.focusSearch()
    }
    // With a conversation open, Ctrl+F is its find bar's.
    Shortcut {
        sequence: StandardKey.Find
        enabled: page.router !== null && !page.router.conversationOpen
        onActivated: page.focusSearch()
    }
    Shortcut {
        sequence: "Alt+Up"
        onActivated: conversations.openNeighbour(-1)
    }
    Shortcut {
        sequence: "Alt+Down"
        onActivated: conversations.openNeighbour(1)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: Theme.accent

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 4
                spacing: 8

                PlainText {
                    text: "Vexora"
                    color: Theme.onAccent
                    font.pixelSize: 20
                    font.weight: Font.Medium
                }

                Rectangle {
                    objectName: "peerLight"
                    readonly property bool online: controller.peerOnline
                    readonly property int icon: controller.peerLightIcon
                    Layout.preferredWidth: controller.peerLightDiameter
                    Layout.preferredHeight: controller.peerLightDiameter
                    radius: width / 2
                    color: controller.peerLightColor

                    PlainText {
                        anchors.centerIn: parent
                        text: IconFont.glyph(parent.icon)
                        font.family: IconFont.family
                        font.pixelSize: controller.peerLightIconSize
                        color: Theme.onAccent
                    }

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: controller.checkPeerConnectionStatus()
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: IconFont.label(icon)
                    Accessible.onPressAction: controller.checkPeerConnectionStatus()
                }

                Item { Layout.fillWidth: true }

                ToolButton {
                    objectName: "newChatButton"
                    text: IconFont.glyph(IconFont.NewChat)
                    font.family: IconFont.family
                    font.pixelSize: 24
                    palette.buttonText: Theme.onAccent
                    background: Item {}
                    Accessible.name: IconFont.label(IconFont.NewChat)
                    onClicked: controller.openContactPage()
                }

                ToolButton {
                    id: menuButton
                    objectName: "menuButton"
                    text: IconFont.glyph(IconFont.Menu)
                    font.family: IconFont.family
                    font.pixelSize: 24
                    palette.buttonText: Theme.onAccent
                    background: Item {}
                    Accessible.name: IconFont.label(IconFont.Menu)
                    onClicked: menu.open()

                    Popup {
                        id: menu
                        readonly property PopupPalette themeColors: PopupPalette { popup: menu }
                        objectName: "menu"
                        y: menuButton.height
                        x: menuButton.width - width
                        padding: 4

                        Column {
                            Repeater {
                                model: controller.menuItems
                                delegate: ItemDelegate {
                                    required property string modelData
                                    objectName: "menuItem_" + modelData
                                    width: 160
                                    height: 30
                                    text: modelData
                                    onClicked: {
                                        menu.close()
                                        controller.choiceAction(modelData)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "updateBanner"
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            visible: controller.updateAvailable
            color: Theme.info

            Column {
                anchors.centerIn: parent
                PlainText {
                    text: "New update available"
                    color: Theme.onAccent
                    font.pixelSize: 16
                }
                PlainText {
                    text: "Click to download Vexora"
                    color: Theme.onAccent
                    font.pixelSize: 14
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: controller.openDownloads()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 8

            PlainText {
                text: IconFont.glyph(IconFont.Search)
                font.family: IconFont.family
                color: Theme.textMuted
                font.pixelSize: 20
            }
            TextField {
                id: searchField
                objectName: "searchField"
                Layout.fillWidth: true
                placeholderText: "Search"
                placeholderTextColor: Theme.textSecondary
                maximumLength: 50
                background: null
                Accessible.name: "Search conversations"
                onTextChanged: conversations.search(text)
                Keys.onDownPressed: {
                    if (list.count > 0) {
                        list.currentIndex = 0
                        list.forceActiveFocus()
                    }
                }
                Keys.onReturnPressed: conversations.openConversation(0)
                Keys.onEnterPressed: conversations.openConversation(0)
                Keys.onEscapePressed: event => {
                    // Esc empties the search first; an empty field lets it go on.
                    event.accepted = text !== ""
                    text = ""
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }

        ListView {
            id: list
            objectName: "conversationList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: conversations
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: true
            currentIndex: -1
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: "Conversations"
            ScrollBar.vertical: ScrollBar {}

            Keys.onReturnPressed: conversations.openConversation(currentIndex)
            Keys.onEnterPressed: conversations.openConversation(currentIndex)
            Keys.onUpPressed: event => {
                if (currentIndex <= 0) {
                    searchField.forceActiveFocus()
                } else {
                    event.accepted = false
                }
            }

            delegate: ConversationRowWidget {
                width: list.width
                keyboardCurrent: ListView.isCurrentItem && list.activeFocus
                onClicked: conversations.openConversation(index)
            }
        }
    }
}
