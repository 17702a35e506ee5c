import QtQuick
import Vexora.Ui

// The screens' one text item. Names, messages and file names come from the phone, the servers
// and other people: they are data, never markup, so no text item takes its content as rich text
// (rich text is built in C++ after escaping, and drawn by the bubble's own item).
Text {
    textFormat: Text.PlainText
    color: Theme.textEmphasis
}
