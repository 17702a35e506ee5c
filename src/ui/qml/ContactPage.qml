import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vexora.Ui

// "New Chat": the phone's roster, searchable; a click opens the chat with that contact.
Rectangle {
    id: page

    property Router router
    readonly property alias contacts: contacts

    color: Theme.surface

    ContactListModel {
        id: contacts
        router: page.router
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: Theme.accentDeep

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                spacing: 8

                ToolButton {
                    objectName: "backButton"
                    text: IconFont.glyph(IconFont.Back)
                    font.family: IconFont.family
                    font.pixelSize: 24
                    Accessible.name: IconFont.label(IconFont.Back)
                    palette.buttonText: Theme.onAccent
                    background: Item {}
                    onClicked: page.router.pop()
                }
                PlainText {
                    text: "New Chat"
                    color: Theme.onAccent
                    font.pixelSize: 20
                    font.weight: Font.Medium
                }
                Item { Layout.fillWidth: true }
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
                objectName: "contactSearchField"
                Layout.fillWidth: true
                placeholderText: "Search contact"
                placeholderTextColor: Theme.textSecondary
                maximumLength: 50
                background: null
                focus: true
                onTextChanged: contacts.search(text)
                Component.onCompleted: forceActiveFocus()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }

        ListView {
            id: list
            objectName: "contactList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: contacts
            reuseItems: true
            ScrollBar.vertical: ScrollBar {}

            delegate: ContactRow {
                width: list.width
                onClicked: contacts.openConversation(index)
            }
        }
    }
}
