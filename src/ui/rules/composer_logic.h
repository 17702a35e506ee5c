#pragma once

#include "model/message.h"

#include <QColor>
#include <QString>

namespace vexora {

// The send button is enabled for any text that is not blank.
[[nodiscard]] bool canSend(const QString& text);

// What a key event in the composer does.
enum class ComposerKey { Send, PassToField };
// The main Enter without Shift or Alt sends; everything else (Shift/Alt+Enter, the keypad's
// Enter) goes to the text field.
[[nodiscard]] ComposerKey composerKeyAction(int key, Qt::KeyboardModifiers modifiers);

// A chosen emoji goes to the end of the text, followed by one blank.
[[nodiscard]] QString appendEmoji(const QString& text, const QString& emoji);

// The text that goes out: trimmed; empty means nothing is sent.
[[nodiscard]] QString textToSend(const QString& fieldText);

// The emoji button as the picker's state draws it: a closing cross in the accent colour on a
// light blue-grey disc while the picker is open, a face on a white disc otherwise.
struct EmojiButtonLook {
    int icon; // an icons::Icon
    QColor iconColor;
    QColor ground;
    QString label;
};
[[nodiscard]] EmojiButtonLook emojiButtonLook(bool pickerShown);

// The line under the sender in the reply box.
[[nodiscard]] QString replyPreviewText(const Message& repliedTo);

} // namespace vexora
