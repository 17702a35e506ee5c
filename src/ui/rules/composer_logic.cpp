/*
 * Pure rules for the message composer: whether text may be sent and what goes out, what a key
 * press does, where a picked emoji lands, how the emoji button looks with the picker open or shut,
 * and what a reply box quotes. None of these functions keeps state between calls.
 */
#include "rules/composer_logic.h"

#include "rules/bubble_layout.h"
#include "rules/icons.h"
#include "rules/palette.h"

namespace vexora {

bool canSend(const QString& text)
{
    return !text.trimmed().isEmpty();
}

ComposerKey composerKeyAction(int key, Qt::KeyboardModifiers modifiers)
{
    // A Key_Return that carries KeypadModifier is left out too, so only the main Enter key can
    // send.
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
        return { icons::Dismiss, currentPalette().accent, currentPalette().toggledGround, u"Close emoji"_qs };
    }
    return { icons::Emoji, currentPalette().icon, currentPalette().surface, icons::labelFor(icons::Emoji) };
}

QString replyPreviewText(const Message& repliedTo)
{
    return repliedTo.isFile ? getTextMessage(repliedTo) : repliedTo.text();
}

} // namespace vexora
