import QtQuick
import QtQuick.Controls.Basic
import Vexora.Ui

// The emoji grid, from Unicode's list.
Rectangle {
    id: picker

    signal picked(string emoji)

    color: Theme.listGround

    GridView {
        objectName: "emojiGrid"
        anchors.fill: parent
        anchors.margins: 4
        clip: true
        cellWidth: 36
        cellHeight: 36
        model: EmojiList.all
        delegate: PlainText {
            required property string modelData
            width: 36
            height: 36
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: modelData
            font.family: "Noto Color Emoji"
            font.pixelSize: 24
            TapHandler { onTapped: picker.picked(parent.modelData) }
        }
        ScrollBar.vertical: ScrollBar {}
    }
}
