import QtQuick
import QtQuick.Controls.Basic
import Vexora.Ui

// One row of the message list; what it shows is decided by the model's roles.
Item {
    id: row

    required property int index
    required property int kind
    required property string linkedText
    required property string timeText
    required property string cardText
    required property int pendingMark
    required property int tick
    required property string pendingGlyph
    required property color pendingColor
    required property string tickGlyph
    required property color tickColor
    required property color senderColor
    required property color quoteSenderColor
    required property color bubbleColor
    required property real bubbleMinWidth
    required property real textWidth
    required property bool timeAtLeft
    required property string accessibleText
    required property bool isReceived
    required property bool isWithdrawn
    required property bool showsYou
    required property string senderName
    required property string senderNickname
    required property string markedSenderName
    required property string markedSenderNickname
    required property string markedFileName
    required property bool hasQuote
    required property string quoteSender
    required property string quoteText
    required property real quoteWidth
    required property bool isBubble
    required property bool isCard
    required property color cardColor
    required property color cardStripColor
    required property real cardRadius
    required property color textColor
    required property bool highlighted
    required property bool hoverActions
    required property bool showsTile
    required property bool showsText
    required property bool timeRow
    required property bool timeHidden
    property DetailPageController controller
    // A click on this row's ready photo: the page opens its viewer on the row.
    signal photoViewRequested(int row)

    // A row is a bubble, a card (the unread divider or a status line), or takes no room.
    height: isBubble ? bubble.height : (isCard ? card.height : 0)
    Accessible.role: isBubble ? Accessible.ListItem : Accessible.StaticText
    Accessible.name: accessibleText
    Accessible.ignored: !isBubble && !isCard
    Accessible.focusable: isBubble
    Accessible.focused: activeFocus
    // The keyboard's bubble: it has the focus while the list has it, and a screen reader reads
    // its name as it arrives.
    focus: ListView.isCurrentItem
    // Parts most rows lack are built only for the rows that have them: a list of many thousand
    // messages builds a screenful of rows at every step of a fast scroll.
    Component.onCompleted: controller.itemBuilt(index)
    ListView.onReused: controller.itemBuilt(index)

    Loader {
        id: card
        active: row.isCard
        width: row.width
        // The strip across the list behind the card (the unread divider's is a pale band).
        sourceComponent: Rectangle {
            width: card.width
            height: box.height + 8
            color: row.cardStripColor

            Rectangle {
                id: box
                anchors.centerIn: parent
                width: cardLabel.implicitWidth + 24
                height: cardLabel.implicitHeight + 12
                radius: row.cardRadius
                color: row.cardColor
                PlainText {
                    id: cardLabel
                    anchors.centerIn: parent
                    text: row.cardText
                    color: Theme.textMedium
                    font.pixelSize: 12
                }
            }
        }
    }

    HoverHandler {
        id: hover
        enabled: row.isBubble
    }

    Rectangle {
        id: bubble
        visible: row.isBubble
        x: row.isReceived ? 16 : row.width - width - 16
        width: Math.max(row.bubbleMinWidth, content.implicitWidth + 16)
        height: content.implicitHeight + 12
        radius: 8
        color: row.bubbleColor

        Column {
            id: content
            x: 8
            y: 4
            spacing: 2

            // An inactive Loader keeps the size of the item it last held; the parts below hide with
            // it, so a row reused for a message without them gives them no room.
            Loader {
                active: row.isReceived && row.senderName.length > 0
                visible: active
                sourceComponent: Row {
                    spacing: 8
                    PlainText {
                        id: plainSenderName
                        visible: row.markedSenderName.length === 0
                        text: row.senderName; font.pixelSize: 12; color: row.senderColor
                    }
                    // With the find bar's marks: rich text the model built from the escaped name.
                    Text {
                        objectName: "markedSenderName"
                        visible: !plainSenderName.visible
                        textFormat: Text.RichText
                        text: row.markedSenderName; font.pixelSize: 12; color: row.senderColor
                    }
                    PlainText {
                        id: plainSenderNickname
                        visible: row.markedSenderNickname.length === 0
                        text: row.senderNickname; font.pixelSize: 12; color: Theme.textMuted
                    }
                    Text {
                        visible: !plainSenderNickname.visible
                        textFormat: Text.RichText
                        text: row.markedSenderNickname; font.pixelSize: 12; color: Theme.textMuted
                    }
                }
            }
            Loader {
                active: row.showsYou
                visible: active
                sourceComponent: PlainText {
                    text: "You"
                    font.pixelSize: 12
                    color: Theme.success
                }
            }

            Loader {
                active: row.hasQuote
                visible: active
                sourceComponent: Rectangle {
                    objectName: "quote"
                    width: row.quoteWidth
                    height: quoteColumn.implicitHeight + 8
                    radius: 8
                    color: Theme.quoteGround

                    Column {
                        id: quoteColumn
                        x: 6
                        y: 4
                        width: parent.width - 12
                        spacing: 2
                        PlainText {
                            visible: row.quoteSender.length > 0
                            text: row.quoteSender
                            font.pixelSize: 12
                            color: row.quoteSenderColor
                        }
                        PlainText {
                            width: parent.width
                            text: row.quoteText
                            elide: Text.ElideRight
                            color: Theme.textMedium
                            font.pixelSize: 13
                        }
                    }
                    TapHandler { onTapped: row.controller.quoteTapped(row.index) }
                }
            }

            // The attachment's tile, 8 pixels in from the bubble's sides.
            Loader {
                id: tileLoader
                objectName: "mediaTileLoader"
                active: row.showsTile
                visible: active
                sourceComponent: MultiMediaWidget {
                    messages: row.controller.messages
                    messageRow: row.index
                    markedName: row.markedFileName
                    onViewRequested: row.photoViewRequested(row.index)
                }
            }

            TextEdit {
                id: messageText
                objectName: "messageText"
                visible: row.showsText
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.Wrap
                selectionColor: Theme.accent
                selectedTextColor: Theme.onAccent
                // A caption shares the tile's 300 pixels.
                width: Math.min(implicitWidth, row.textWidth)
                text: row.controller.withHoveredLink(row.linkedText, hoveredLink)
                font.pixelSize: 14
                font.italic: row.isWithdrawn
                color: row.textColor
                onLinkActivated: (link) => row.controller.linkActivated(row.index, link)

                // Watches presses without taking them from the selection: a link opens only
                // after a short primary click.
                PointHandler {
                    id: press
                    acceptedButtons: Qt.AllButtons
                    onActiveChanged: if (active) row.controller.textPressed(press.point.pressedButtons === Qt.LeftButton)
                }

                HoverHandler {
                    cursorShape: parent.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
                }
            }
            // Room for the time under a tile without caption.
            Item {
                visible: row.timeRow
                width: 300
                height: 16
            }
        }

        // Right-click anywhere on the bubble: the menu at the pointer.
        TapHandler {
            acceptedButtons: Qt.RightButton
            enabled: row.isBubble && row.menuEnabled
            onTapped: (point) => row.openMenu(bubble.x + point.position.x, bubble.y + point.position.y, false)
        }

        Row {
            id: info
            objectName: "messageInfo"
            // The line the time stands on: the text's last, which ends with the room kept for it.
            readonly property rect lastLine: messageText.visible && messageText.contentHeight > 0
                                             ? messageText.positionToRectangle(messageText.length)
                                             : Qt.rect(0, 0, 0, 0)
            visible: !row.timeHidden
            x: row.timeAtLeft && messageText.visible ? content.x + messageText.x : parent.width - width - 8
            y: messageText.visible ? content.y + messageText.y + lastLine.y + lastLine.height - height
                                   : parent.height - height - 4
            spacing: 4

            PlainText { text: row.timeText; font.pixelSize: 11; color: Theme.textMuted }
            PlainText {
                objectName: "pendingMark"
                visible: text.length > 0
                text: row.pendingGlyph
                color: row.pendingColor
                font.family: IconFont.family
                font.pixelSize: 12
                anchors.verticalCenter: parent.verticalCenter
            }
            PlainText {
                objectName: "deliveryTick"
                visible: text.length > 0
                text: row.tickGlyph
                color: row.tickColor
                font.family: IconFont.family
                font.pixelSize: 12
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Rectangle {
        objectName: "focusFrame"
        visible: row.activeFocus && row.isBubble
        anchors.fill: bubble
        anchors.margins: -3
        radius: bubble.radius + 3
        color: "transparent"
        border.width: 2
        border.color: Theme.accentText
    }

    Loader {
        active: row.isBubble && row.hoverActions && hover.hovered
        anchors.verticalCenter: bubble.verticalCenter
        x: row.isReceived ? bubble.x + bubble.width + 4 : bubble.x - 25 - 4
        sourceComponent: RoundButton {
            objectName: "replyButton"
            width: 25
            height: 25
            text: IconFont.glyph(IconFont.Reply)
            font.family: IconFont.family
            font.pixelSize: 16
            Accessible.name: IconFont.label(IconFont.Reply)
            onClicked: row.controller.replyTo(row.index)
        }
    }

    // --- The drop-down menu of message actions, in the bubble's corner while the pointer is over it ---
    required property string globalId
    required property var menuEntries
    required property var readyMenuEntries
    required property bool menuEnabled
    // "Save as…" is on offer while the bubble's tile has its file.
    readonly property var shownMenuEntries: tileLoader.item && tileLoader.item.controller.ready
                                            ? readyMenuEntries : menuEntries

    // The open menu keeps its button after the pointer has gone to the menu.
    property bool menuOpen: false

    Loader {
        active: row.isBubble && row.menuEnabled && (hover.hovered || row.menuOpen)
        anchors.top: bubble.top
        anchors.right: bubble.right
        sourceComponent: ContextMenuButton {
            globalId: row.globalId
            entries: row.shownMenuEntries
            actions: row.controller.actions
            onMenuOpenChanged: row.menuOpen = menuOpen
        }
    }

    // The menu opened by a right-click or from the keyboard, made only when asked for. Closed,
    // it gives the keyboard back to the list it was opened from.
    property bool menuFromKeyboard: false
    function openMenu(x, y, fromKeyboard) {
        menuFromKeyboard = fromKeyboard
        pointerMenu.active = true
        pointerMenu.item.menu.popup(x, y)
    }
    function openMenuAtCorner() { openMenu(bubble.x + bubble.width - 24, bubble.y + 24, true) }

    Loader {
        id: pointerMenu
        active: false
        sourceComponent: Item {
            property alias menu: menu
            MessageMenu {
                id: menu
                objectName: "pointerMenu"
                globalId: row.globalId
                entries: row.shownMenuEntries
                actions: row.controller.actions
                onClosed: if (row.menuFromKeyboard) row.ListView.view.forceActiveFocus()
            }
        }
    }
}
