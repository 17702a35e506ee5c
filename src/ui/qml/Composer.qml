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
    property bool emojiShown: false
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
        visible: composer.emojiShown
        onPicked: (emoji) => {
            field.text = composer.controller.withEmoji(field.text, emoji)
            field.cursorPosition = field.length
        }
    }

    Rectangle {
        id: composerRow
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(field.implicitHeight, 5 * 20 + 16) + 12
        color: "white"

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

            RoundButton {
                objectName: "emojiButton"
                text: IconFont.glyph(composer.emojiShown ? IconFont.Dismiss : IconFont.Emoji)
                font.family: IconFont.family
                font.pixelSize: 20
                Accessible.name: composer.emojiShown ? "Close emoji" : IconFont.label(IconFont.Emoji)
                onClicked: {
                    composer.emojiShown = !composer.emojiShown
                    if (!composer.emojiShown)
                        field.forceActiveFocus()
                }
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true

                TextArea {
                    id: field
                    objectName: "composerField"
                    placeholderText: "Type a message"
                    wrapMode: TextArea.Wrap
                    background: null
                    focus: true
                    onTextChanged: {
                        composer.controller.textEdited(text)
                        composer.updateMentions()
                    }
                    onCursorPositionChanged: composer.updateMentions()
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
            RoundButton {
                objectName: "sendButton"
                enabled: composer.controller.canSend
                text: IconFont.glyph(IconFont.Send)
                font.family: IconFont.family
                font.pixelSize: 20
                palette.buttonText: "green"
                Accessible.name: IconFont.label(IconFont.Send)
                onClicked: composer.controller.send(field.text)
            }
            RoundButton {
                objectName: "attachButton"
                text: IconFont.glyph(IconFont.AttachFile)
                font.family: IconFont.family
                font.pixelSize: 20
                palette.button: "white"
                palette.buttonText: "#616161"
                Accessible.name: IconFont.label(IconFont.AttachFile)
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
        function onComposerCleared() {
            field.clear()
            composer.emojiShown = false
        }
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
