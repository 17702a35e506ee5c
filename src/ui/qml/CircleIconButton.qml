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
    // The disc darkens a little under the pointer and when pressed (lightens, on a dark ground);
    // the keyboard's focus rings it.
    background: Rectangle {
        readonly property real shade: button.down ? 1.12 : (button.hovered && button.enabled ? 1.05 : 1)
        radius: width / 2
        color: Theme.dark ? Qt.lighter(button.ground, 1 + (shade - 1) * 3) : Qt.darker(button.ground, shade)
        border.width: button.visualFocus ? 2 : 1
        border.color: button.visualFocus ? Theme.accentText : Theme.outline
    }
}
