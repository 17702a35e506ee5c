#include "rules/composer_logic.h"

#include "rules/bubble_layout.h"
#include "rules/icons.h"

namespace vexora {

bool canSend(const QString& text)
{
    return !text.trimmed().isEmpty();
}

ComposerKey composerKeyAction(int key, Qt::KeyboardModifiers modifiers)
{
    const bool mainEnter = key == Qt::Key_Return && !modifiers.testFlag(Qt::KeypadModifier);
    if (mainEnter && !modifiers.testFlag(Qt::ShiftModifier) && !modifiers.testFlag(Qt::AltModifier)) {
        return ComposerKey::Send;
    }
    return ComposerKey::PassToField;
}

QString appendEmoji(const QString& text, const QString& emoji)
{
    return text + emoji + u' ';
}

QString textToSend(const QString& fieldText)
{
    return fieldText.trimmed();
}

EmojiButtonLook emojiButtonLook(bool pickerShown)
{
    if (pickerShown) {
        return { icons::Dismiss, QColor(0x23, 0x5A, 0x71), QColor(0xCF, 0xD8, 0xDC), u"Close emoji"_qs };
    }
    return { icons::Emoji, QColor(0x61, 0x61, 0x61), QColor(Qt::white), icons::labelFor(icons::Emoji) };
}

QString replyPreviewText(const Message& repliedTo)
{
    return repliedTo.isFile ? getTextMessage(repliedTo) : repliedTo.text;
}

} // namespace vexora
