import QtQuick
import QtQuick.Controls.Basic
import Vexora.Ui

// A round button showing one icon (`symbol`) of the icon font on a filled disc, named for screen readers
// by the icon's label unless the user of the button says otherwise.
RoundButton {
    id: button

    property int symbol
    property color iconColor: Theme.icon
    property color ground: Theme.surface

    implicitWidth: 40
    implicitHeight: 40
    text: IconFont.glyph(symbol)
    font.family: IconFont.family
    font.pixelSize: 22
    Accessible.name: IconFont.label(symbol)

    contentItem: PlainText {
        text: button.text
        font: button.font
        color: button.iconColor
        opacity: button.enabled ? 1 : 0.38
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    // The disc darkens a little under the pointer and when pressed; the keyboard's focus rings it.
    background: Rectangle {
        radius: width / 2
        color: Qt.darker(button.ground, button.down ? 1.12 : (button.hovered && button.enabled ? 1.05 : 1))
        border.width: button.visualFocus ? 2 : 1
        border.color: button.visualFocus ? Theme.accent : Theme.outline
    }
}
