import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vexora.Ui

// The side panel of "Message info": the message again, and when it was delivered and read, once
// for a one-to-one chat and per recipient for a group.
Rectangle {
    id: popup

    property alias uid: info.uid
    property real windowHeight: 700

    visible: info.shown
    width: 350
    height: windowHeight - 105
    color: Theme.panelGround

    PanelShadow {
        anchors.fill: parent
        z: -1
    }

    MessageInfoPopupController {
        id: info
        // Another message, or the same one changed: the tile reads it again.
        onChanged: if (tile.item) tile.item.controller.reload()
    }

    // A mark before a label, the time under it.
    component MarkedTime: Column {
        id: marked
        property string glyph
        property color markColor
        property string label
        property string time
        property int labelSize: 14
        property color labelColor: Theme.textEmphasis
        spacing: 2
        Row {
            spacing: 4
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: marked.glyph
                color: marked.markColor
                font.family: IconFont.family
                font.pixelSize: 14
            }
            PlainText {
                text: marked.label
                color: marked.labelColor
                font.pixelSize: marked.labelSize
            }
        }
        PlainText {
            x: 18 // lined up with the label
            text: marked.time
            color: Theme.textMuted
            font.pixelSize: 11
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 16
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            RoundButton {
                objectName: "messageInfoClose"
                Layout.margins: 8
                width: 32
                height: 32
                text: IconFont.glyph(IconFont.Close)
                font.family: IconFont.family
                font.pixelSize: 18
                Accessible.name: "Close"
                onClicked: info.close()
            }

            // The message as a sent bubble, without its actions.
            Rectangle {
                objectName: "messageInfoBubble"
                Layout.alignment: Qt.AlignRight
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                Layout.maximumWidth: 350 - 32
                implicitWidth: Math.max(110, bubbleColumn.implicitWidth + 16)
                implicitHeight: bubbleColumn.implicitHeight + 12
                radius: 8
                color: Theme.sentBubble

                Column {
                    id: bubbleColumn
                    x: 8
                    y: 6
                    width: Math.min(implicitWidth, 350 - 48)
                    spacing: 2
                    // The attachment's tile, as in the bubble.
                    Loader {
                        id: tile
                        objectName: "messageInfoTile"
                        active: info.showsTile
                        sourceComponent: MultiMediaWidget {
                            messages: info
                            messageRow: 0
                        }
                    }
                    TextEdit {
                        objectName: "messageInfoText"
                        visible: info.showsText
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.RichText
                        wrapMode: TextEdit.Wrap
                        selectionColor: Theme.accent
                        selectedTextColor: Theme.onAccent
                        width: Math.min(implicitWidth, 350 - 48)
                        text: info.linkedText
                        font.pixelSize: 14
                        color: Theme.textStrong
                        Accessible.name: info.text
                    }
                    Row {
                        anchors.right: parent.right
                        spacing: 4
                        PlainText { text: info.timeText; font.pixelSize: 11; color: Theme.textMuted }
                        PlainText {
                            visible: info.tickGlyph.length > 0
                            text: info.tickGlyph
                            color: info.tickColor
                            font.family: IconFont.family
                            font.pixelSize: 12
                        }
                    }
                }
            }

            Item { Layout.preferredHeight: 10 }

            // The card, raised above the panel.
            Rectangle {
                objectName: "messageInfoCard"
                Layout.fillWidth: true
                Layout.margins: 16
                implicitHeight: (info.singleCardShown ? singleCard.implicitHeight : recipientsCard.implicitHeight) + 16
                radius: 4
                color: Theme.surface
                border.color: Theme.outline

                Column {
                    id: singleCard
                    objectName: "singleCard"
                    visible: info.singleCardShown
                    x: 8
                    y: 8
                    width: parent.width - 16
                    spacing: 8
                    MarkedTime {
                        objectName: "readTime"
                        glyph: info.readGlyph
                        markColor: info.readColor
                        label: "Read"
                        time: info.readText
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.outline }
                    MarkedTime {
                        objectName: "deliveredTime"
                        glyph: info.deliveredGlyph
                        markColor: info.deliveredColor
                        label: "Delivered"
                        time: info.deliveredText
                    }
                }

                Item {
                    id: recipientsCard
                    visible: !info.singleCardShown
                    x: 8
                    y: 8
                    width: parent.width - 16
                    implicitHeight: info.spinnerShown ? 48 : recipientList.implicitHeight

                    BusyIndicator {
                        palette.dark: Theme.accentText
                        objectName: "recipientsSpinner"
                        anchors.centerIn: parent
                        running: info.spinnerShown
                        visible: running
                    }

                    Column {
                        id: recipientList
                        objectName: "recipientList"
                        width: parent.width
                        visible: info.recipientsShown

                        Repeater {
                            model: info.recipients
                            delegate: Item {
                                required property var modelData
                                required property int index
                                objectName: "recipient" + index
                                width: recipientList.width
                                height: recipientRow.implicitHeight + 16

                                Rectangle { width: parent.width; height: 0; visible: index > 0 }
                                Row {
                                    id: recipientRow
                                    x: 8
                                    y: 8
                                    spacing: 8
                                    ContactIcon {
                                        radius: 18
                                        name: modelData.name
                                        profileUrl: modelData.profileUrl
                                    }
                                    Column {
                                        spacing: 4
                                        PlainText { text: modelData.name; font.pixelSize: 14 }
                                        Row {
                                            spacing: 20
                                            MarkedTime {
                                                width: 100
                                                objectName: "recipientRead"
                                                glyph: info.readGlyph
                                                markColor: info.readColor
                                                label: "Read"
                                                labelColor: Theme.textSecondary
                                                time: modelData.readText
                                            }
                                            MarkedTime {
                                                width: 100
                                                objectName: "recipientDelivered"
                                                glyph: info.deliveredGlyph
                                                markColor: info.deliveredColor
                                                label: "Delivered"
                                                labelColor: Theme.textSecondary
                                                time: modelData.deliveredText
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
