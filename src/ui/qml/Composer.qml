import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vexora.Ui

// The text field with the emoji picker and the send button. Enter sends; Shift+Enter and
// Alt+Enter start a new line (the controller decides). In a group, a word with "@" at the caret opens
// the participants above the field; while they are shown, Up/Down, Enter/Tab and Esc are theirs.
ColumnLayout {
    id: composer

    property DetailPageController controller
    // The pane whose keys (Page Up/Down, Ctrl+End, Esc) the field passes on first.
    property Item pane
    // The attachment menu the attach button opens and closes, and where pasted files go.
    property Attachment attachment
    property UploadDialogController uploads

    spacing: 0

    MentionSuggestionModel {
        id: mentions
        uid: composer.controller ? composer.controller.uid : ""
    }

    function updateMentions() {
        mentions.suggestionListerner(field.text, field.cursorPosition, field.selectionStart, field.selectionEnd)
    }

    EmojiPicker {
        Layout.preferredWidth: 600
        Layout.preferredHeight: 250
        visible: composer.controller.emojiPickerShown
        onPicked: (emoji) => {
            field.text = composer.controller.withEmoji(field.text, emoji)
            field.cursorPosition = field.length
        }
    }

    Rectangle {
        id: composerRow
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(field.implicitHeight, 5 * 20 + 16) + 12
        color: Theme.surface

        OptionList {
            objectName: "mentionList"
            anchors.bottom: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            z: 1
            suggestions: mentions
            windowWidth: composer.Window.width
            rowWidth: composerRow.width
        }

        RowLayout {
            anchors.fill: parent
            anchors.margins: 6
            spacing: 6

            CircleIconButton {
                objectName: "emojiButton"
                Layout.alignment: Qt.AlignBottom
                symbol: composer.controller.emojiButtonIcon
                iconColor: composer.controller.emojiButtonIconColor
                ground: composer.controller.emojiButtonGround
                Accessible.name: composer.controller.emojiButtonLabel
                onClicked: composer.controller.emojiButtonPressed()
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true

                TextArea {
                    id: field
                    objectName: "composerField"
                    placeholderText: "Type a message"
                    placeholderTextColor: Theme.textSecondary
                    wrapMode: TextArea.Wrap
                    background: null
                    focus: true
                    onTextChanged: {
                        composer.controller.textEdited(text)
                        composer.updateMentions()
                    }
                    onCursorPositionChanged: composer.updateMentions()

                    ComposerSpelling {
                        id: spelling
                        document: field.textDocument
                        onReplaceRequested: (start, length, replacement) => {
                            field.remove(start, start + length)
                            field.insert(start, replacement)
                        }
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: (eventPoint) => spellMenu.offer(field.positionAt(eventPoint.position.x, eventPoint.position.y),
                                                                  eventPoint.position)
                    }
                    Keys.onMenuPressed: spellMenu.offer(field.cursorPosition, field.cursorRectangle.center)

                    // The misspelt word under the pointer (or the caret): its suggestions, keeping it, ignoring it.
                    Menu {
                        id: spellMenu
                        readonly property PopupPalette themeColors: PopupPalette { popup: spellMenu }
                        objectName: "spellMenu"
                        property var found: ({})

                        function offer(position, point) {
                            found = spelling.misspeltWordAt(field.text, position)
                            if (found.word === undefined)
                                return
                            x = point.x
                            y = point.y
                            open()
                        }

                        Repeater {
                            model: spellMenu.found.entries || []
                            delegate: MenuItem {
                                required property var modelData
                                objectName: "spell_" + modelData.action
                                text: modelData.label
                                font.bold: modelData.action === "replace"
                                onTriggered: spelling.choose(spellMenu.found, modelData)
                            }
                        }
                        onClosed: field.forceActiveFocus()
                    }
                    Keys.onPressed: (event) => {
                        if (event.matches(StandardKey.Paste) && composer.uploads && composer.uploads.paste()) {
                            event.accepted = true
                            return
                        }
                        if (mentions.keyPressed(event.key, event.modifiers))
                            event.accepted = true
                        else if (composer.pane && composer.pane.paneKey(event))
                            event.accepted = true
                        else if (composer.controller.keyPressed(event.key, event.modifiers, text))
                            event.accepted = true
                    }
                }
            }
            CircleIconButton {
                objectName: "sendButton"
                Layout.alignment: Qt.AlignBottom
                enabled: composer.controller.canSend
                symbol: IconFont.Send
                iconColor: Theme.sendAction
                onClicked: composer.controller.send(field.text)
            }
            CircleIconButton {
                objectName: "attachButton"
                Layout.alignment: Qt.AlignBottom
                symbol: IconFont.AttachFile
                onClicked: {
                    if (composer.attachment.isClosed) {
                        composer.attachment.opened = true
                    } else {
                        composer.attachment.close()
                        field.forceActiveFocus()
                    }
                }
            }
        }
    }

    Connections {
        target: composer.controller
        function onComposerCleared() { field.clear() }
        function onFocusRequested() { field.forceActiveFocus() }
    }
    Connections {
        target: mentions
        // The mention goes in before the word goes out, so the text is never blank in between and
        // the send button keeps its state; the field keeps its undo history.
        function onMentionInserted(start, end, replacement, caret) {
            field.insert(end, replacement)
            field.remove(start, end)
            field.cursorPosition = caret
            field.forceActiveFocus()
        }
    }
    Component.onCompleted: field.forceActiveFocus()
}
