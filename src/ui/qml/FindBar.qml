import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vexora.Ui

// The find bar at the top of the conversation: the query, "N of M", the older and newer match,
// "Search older messages" when nothing held matches, and the close button. The controller owns
// the search while the bar is open and decides what each key does. Its buttons take the focus
// from the keyboard only: a click leaves it in the field, so typing and Enter go on.
Rectangle {
    id: bar

    property DetailPageController controller
    readonly property ConversationSearch search: controller ? controller.search : null

    implicitHeight: 48
    color: Theme.surface

    Connections {
        target: bar.controller
        function onFindFieldFocusRequested() {
            field.forceActiveFocus()
            field.selectAll()
        }
        // A new search starts with an empty field.
        function onFindBarChanged() { field.clear() }
    }

    // Anywhere in the window while the bar is open: F3 the next older match, Shift+F3 the newer.
    Shortcut {
        sequence: "F3"
        enabled: bar.search !== null
        onActivated: bar.search.older()
    }
    Shortcut {
        sequence: "Shift+F3"
        enabled: bar.search !== null
        onActivated: bar.search.newer()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        spacing: 4

        PlainText {
            text: IconFont.glyph(IconFont.Search)
            font.family: IconFont.family
            font.pixelSize: 20
            color: Theme.textMuted
            Accessible.ignored: true
        }
        TextField {
            id: field
            objectName: "findField"
            Layout.fillWidth: true
            placeholderText: bar.controller ? bar.controller.findFieldText : ""
            placeholderTextColor: Theme.textSecondary
            Accessible.name: placeholderText
            background: null
            color: Theme.textStrong
            onTextEdited: if (bar.search) bar.search.query = text
            Keys.onPressed: (event) => { event.accepted = bar.controller.findKeyPressed(event.key, event.modifiers) }
        }
        PlainText {
            objectName: "findCount"
            text: bar.search ? bar.search.countText : ""
            color: Theme.textSecondary
            font.pixelSize: 13
        }
        Button {
            objectName: "findOlderMessages"
            focusPolicy: Qt.TabFocus
            visible: bar.search !== null && bar.search.offersOlder
            text: bar.search ? bar.search.olderText : ""
            flat: true
            palette.buttonText: Theme.accentText
            Accessible.name: text
            onClicked: bar.search.searchOlder()
        }
        ToolButton {
            objectName: "findOlder"
            focusPolicy: Qt.TabFocus
            text: IconFont.glyph(IconFont.OlderMatch)
            font.family: IconFont.family
            font.pixelSize: 22
            palette.buttonText: Theme.icon
            Accessible.name: IconFont.label(IconFont.OlderMatch)
            onClicked: bar.search.older()
        }
        ToolButton {
            objectName: "findNewer"
            focusPolicy: Qt.TabFocus
            text: IconFont.glyph(IconFont.NewerMatch)
            font.family: IconFont.family
            font.pixelSize: 22
            palette.buttonText: Theme.icon
            Accessible.name: IconFont.label(IconFont.NewerMatch)
            onClicked: bar.search.newer()
        }
        ToolButton {
            objectName: "findClose"
            focusPolicy: Qt.TabFocus
            text: IconFont.glyph(IconFont.CloseFind)
            font.family: IconFont.family
            font.pixelSize: 20
            palette.buttonText: Theme.icon
            Accessible.name: IconFont.label(IconFont.CloseFind)
            onClicked: bar.controller.closeFindBar()
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.divider
    }
}
