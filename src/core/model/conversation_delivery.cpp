/*
 * Implements sending: building pending text and file messages, handing them to the registry's
 * MessageSender, and taking back unsent ones. Both sendMessage and discardUnsentMessage end the
 * same way. The conversation's messages are brought up to date, the conversation is notified, the
 * registry is re-sorted by recent time, and the list is notified, in that order, so the sort sees
 * the new lastUpdateTime.
 */
#include "model/conversation.h"
#include "model/message_sender.h"
#include "util/log.h"

#include <QDateTime>

namespace vexora {

namespace {

// What a phone too old for attachments shows in place of the file.
const QString fileFallbackText = QStringLiteral("Not yet supported by the version of Android app you are using");

} // namespace

qint64 Conversation::nowMs() const
{
    const MessageSender* sender = registry().sender();
    // The sender's clock is used when one is installed; otherwise the system clock.
    return sender != nullptr ? sender->nowMs() : QDateTime::currentMSecsSinceEpoch();
}

void Conversation::sendTextMessage(const QString& text)
{
    auto message = Message::create(text, nowMs());
    message->isPending = true;
    // The current reply is quoted but not cleared here.
    message->quotedMessage = replyMessage;
    sendMessage(message);
}

void Conversation::sendFileMessage(const FileData& fileData)
{
    // The text is what a phone too old for attachments shows; the file itself travels in fileData.
    auto message = Message::create(fileFallbackText, nowMs());
    message->isFile = true;
    message->fileData = fileData;
    message->isPending = true;
    message->quotedMessage = replyMessage;
    sendMessage(message);
}

void Conversation::sendMessage(const MessagePtr& message)
{
    if (MessageSender* sender = registry().sender()) {
        // Delivery is handed over before the message joins the conversation.
        sender->deliver(*this, message);
    } else {
        // No session to send through: the message can only fail, and the user may resend it later.
        qCInfo(lcModel).noquote() << u"Marking message as failed"_qs;
        message->isFailed = true;
    }
    // The default silent flag keeps the user's own message from raising an incoming-message
    // signal.
    addOrUpdateMessage(message);
    notifyConversationChanged();
    sortByRecent();
    notifyConversationListChanged();
}

void Conversation::discardUnsentMessage(const MessagePtr& message)
{
    if (MessageSender* sender = registry().sender()) {
        sender->takeBack(*this, message);
    }
    if (replyMessage == message) {
        // A quoted message that is taken back no longer stays as the reply.
        setReplyMessage(nullptr);
    }
    remove(message);
    // Needed because remove leaves the conversation's time unchanged.
    updateLastUpdateTime();
    notifyConversationChanged();
    sortByRecent();
    notifyConversationListChanged();
}

} // namespace vexora
