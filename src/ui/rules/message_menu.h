#pragma once

#include "model/message.h"

#include <QList>
#include <QString>

namespace vexora {

// What the drop-down menu of a bubble can do; the number is the entry's value.
enum class MessageAction : int {
    MessageInfo = 1,
    Reply = 2,
    Delete = 3,
    Forward = 4,
    Retract = 5,
    Retry = 6,
    CopyText = 7,
    SaveAs = 8,
};

struct MessageMenuEntry {
    QString label;
    MessageAction action;
    friend bool operator==(const MessageMenuEntry&, const MessageMenuEntry&) = default;
};

// The entries that fit the message's state, in menu order. The same for text and file messages
// and for every kind of conversation, except that "Copy text" needs words to copy. A failed
// message whose retry is still on its way offers what a pending one does, so that a second click
// cannot start a second round of sends. "Save as…" is there while the attachment is downloaded,
// `attachmentReady`, whatever the message's state.
[[nodiscard]] QList<MessageMenuEntry> messageMenu(const Message& message, bool attachmentReady = false);
// The words "Copy text" puts on the clipboard: a text message's text, a file message's caption;
// empty when there is nothing the user wrote (a withdrawn message, a status line).
[[nodiscard]] QString copyableText(const Message& message);
// Whether the bubble's drop-down button reacts at all: never for a withdrawn message.
[[nodiscard]] bool messageMenuEnabled(const Message& message);
// Whether the phone holds the message: only then does it have the phone's id, which every action
// the phone carries out on a message names. A message still on its way has none.
[[nodiscard]] bool isKnownToPhone(const Message& message);
// The question a destructive action asks first; empty for the actions that ask nothing.
[[nodiscard]] QString confirmationQuestion(MessageAction action);

} // namespace vexora
