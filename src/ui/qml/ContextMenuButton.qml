import QtQuick
import QtQuick.Controls.Basic
import Vexora.Ui

// The small drop-down button in a bubble's corner; its menu holds what fits the message's state.
ToolButton {
    id: button

    property string globalId
    property var entries: []
    property MessageActions actions
    readonly property bool menuOpen: menu.opened

    objectName: "contextMenuButton"
    width: 24
    height: 24
    padding: 0
    text: IconFont.glyph(IconFont.ArrowDropDown)
    font.family: IconFont.family
    font.pixelSize: 24
    palette.buttonText: Theme.textMuted
    Accessible.name: IconFont.label(IconFont.ArrowDropDown)
    background: Rectangle {
        radius: 12
        color: button.hovered || button.visualFocus ? Theme.hoverWash : "transparent"
    }
    onClicked: menu.open()

    MessageMenu {
        id: menu
        y: button.height
        globalId: button.globalId
        entries: button.entries
        actions: button.actions
    }
}
