/*
 * Builds a bubble's drop-down menu from the message's state and answers the questions around it:
 * the words Copy text takes, whether the menu reacts at all, whether the phone holds the message,
 * and which actions ask before they run. Both menu shapes get Copy text and Save as from one
 * helper, so those entries follow the same rules in either.
 */
#include "rules/message_menu.h"

#include "rules/attachment_saving.h"

namespace vexora {

namespace {

// What the desktop does on its own with the message's words and file, in any state.
void appendCopyAndSave(const Message& message, bool attachmentReady, QList<MessageMenuEntry>& entries)
{
    if (!copyableText(message).isEmpty()) {
        entries.append({ u"Copy text"_qs, MessageAction::CopyText });
    }
    if (attachmentReady && message.isFile && messageMenuEnabled(message)) {
        entries.append({ saveAsLabel(), MessageAction::SaveAs });
    }
}

} // namespace

QList<MessageMenuEntry> messageMenu(const Message& message, bool attachmentReady)
{
    QList<MessageMenuEntry> entries;
    // A failed message whose retry is still on its way offers what a pending one does.
    if (message.isFailed && !message.isBeingSent) {
        entries.append({ u"Retry"_qs, MessageAction::Retry });
        appendCopyAndSave(message, attachmentReady, entries);
        entries.append({ u"Delete"_qs, MessageAction::Delete });
        return entries;
    }
    // Message info only for the user's own messages that are no longer pending.
    if (!message.isReceived && !message.isPending) {
        entries.append({ u"Message info"_qs, MessageAction::MessageInfo });
    }
    // A pending message can be neither replied to nor forwarded.
    if (!message.isPending) {
        entries.append({ u"Reply"_qs, MessageAction::Reply });
        entries.append({ u"Forward"_qs, MessageAction::Forward });
    }
    appendCopyAndSave(message, attachmentReady, entries);
    // Retract, like Message info, only for the user's own messages once they are no longer
    // pending.
    if (!message.isPending && !message.isReceived) {
        entries.append({ u"Retract"_qs, MessageAction::Retract });
    }
    entries.append({ u"Delete"_qs, MessageAction::Delete });
    return entries;
}

QString copyableText(const Message& message)
{
    if (!messageMenuEnabled(message)) {
        return {};
    }
    if (!message.isFile) {
        return message.text();
    }
    // No file data or no caption gives empty text, which leaves Copy text out of the menu.
    return message.fileData ? message.fileData->caption.value_or(QString()) : QString();
}

bool messageMenuEnabled(const Message& message)
{
    // Status lines are turned away as well as withdrawn messages.
    return message.type != Message::WithdrawnType && !message.isStatus;
}

bool isKnownToPhone(const Message& message)
{
    return message.hasUuid();
}

QString confirmationQuestion(MessageAction action)
{
    switch (action) {
    case MessageAction::Delete:
        return u"Do you want to delete this message?"_qs;
    case MessageAction::Retract:
        return u"Do you want to retract this message?"_qs;
    default:
        return {};
    }
}

} // namespace vexora
