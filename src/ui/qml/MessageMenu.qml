import QtQuick
import QtQuick.Controls.Basic
import Vexora.Ui

// The actions that fit one message: opened by the bubble's corner button, a right-click on the
// bubble, or the Menu key on the focused bubble. The same entries wherever it opens.
Menu {
    id: menu
    readonly property PopupPalette themeColors: PopupPalette { popup: menu }

    property string globalId
    property var entries: []
    property MessageActions actions

    objectName: "contextMenu"

    Repeater {
        model: menu.entries
        delegate: PlainMenuItem {
            required property var modelData
            objectName: "menuEntry" + modelData.value
            text: modelData.label
            height: 32
            onTriggered: menu.actions.choose(menu.globalId, modelData.value)
        }
    }
}
