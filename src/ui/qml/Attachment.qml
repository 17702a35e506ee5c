import QtQuick
import QtQuick.Controls.Basic
import Vexora.Ui

// The attachment menu: Photo, Video and Document over the conversation's bottom-right corner,
// coming in one after the other from the bottom while `progress` runs from 0 to 1.
Item {
    id: menu

    property bool opened: false
    property real progress: opened ? 1 : 0
    readonly property bool isClosed: progress === 0 && !opened

    // Off when a test drives `progress` by hand, as the animation's clock.
    property bool animated: true

    signal selected(int kind)

    Behavior on progress {
        enabled: menu.animated
        NumberAnimation { duration: 50 }
    }

    function toggle() { opened = !opened }
    function close() { opened = false }

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight
    visible: progress > 0

    Column {
        id: column
        anchors.right: parent.right
        spacing: 12

        Repeater {
            model: AttachmentMenuRules.entries
            delegate: Row {
                id: entry
                required property var modelData
                required property int index
                // Counted from the bottom: "Document" comes first.
                readonly property real shown: AttachmentMenuRules.entryProgress(
                    menu.progress, AttachmentMenuRules.entries.length - 1 - index,
                    AttachmentMenuRules.entries.length)

                objectName: "attachmentEntry" + modelData.kind
                anchors.right: parent.right
                spacing: 12
                opacity: shown
                layoutDirection: Qt.LeftToRight

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: label.implicitWidth + 16
                    height: label.implicitHeight + 8
                    radius: 4
                    color: Theme.surface
                    border.color: Theme.chipBorder
                    PlainText {
                        id: label
                        anchors.centerIn: parent
                        text: entry.modelData.label
                        font.pixelSize: 14
                        color: Theme.textStrong
                    }
                }
                RoundButton {
                    objectName: "attachmentButton" + entry.modelData.kind
                    width: 40
                    height: 40
                    scale: entry.shown
                    enabled: menu.opened
                    text: entry.modelData.glyph
                    font.family: IconFont.family
                    font.pixelSize: 20
                    palette.button: Theme.accent
                    palette.buttonText: Theme.onAccent
                    Accessible.name: entry.modelData.label
                    onClicked: {
                        menu.close()
                        menu.selected(entry.modelData.kind)
                    }
                }
            }
        }
    }
}
