#include "actions/message_actions.h"

#include "rules/attachment_saving.h"
#include "session/master_controller.h"
#include "session/request_maker.h"
#include "transfer/download_register.h"
#include "util/emit_later.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>

namespace vexora {

MessageActions::MessageActions(ConversationPtr conversation, MasterController& controller, QObject* parent)
    : QObject(parent)
    , conversation_(std::move(conversation))
    , controller_(controller)
{
}

void MessageActions::choose(const QString& globalId, int action)
{
    const MessagePtr message = conversation_->findMessageByGlobalID(globalId);
    if (!message) {
        return; // gone since the menu opened
    }
    if (static_cast<MessageAction>(action) == MessageAction::CopyText) {
        // Copying leaves the keyboard where it was: on the bubble, or wherever the menu was opened from.
        QGuiApplication::clipboard()->setText(copyableText(*message));
        return;
    }
    conversation_->setTextFieldFocus();
    switch (static_cast<MessageAction>(action)) {
    case MessageAction::MessageInfo:
        showInfo(message);
        break;
    case MessageAction::Reply:
        conversation_->setReplyMessage(message);
        break;
    // The dialogs open after the composer has taken the focus, so that theirs is the last word.
    case MessageAction::Forward:
        pending_ = message;
        emitLater(this, [this] { emit forwardRequested(); });
        break;
    case MessageAction::Delete:
    case MessageAction::Retract:
        pending_ = message;
        pendingAction_ = static_cast<MessageAction>(action);
        emitLater(this, [this] { emit confirmationRequested(); });
        break;
    case MessageAction::Retry:
        retry(message);
        break;
    case MessageAction::SaveAs:
        saveAs(*message);
        break;
    case MessageAction::CopyText:
        break;
    }
}

void MessageActions::saveAs(const Message& message)
{
    if (!message.isFile || !message.fileData || !message.fileData->isAvailableForDownload()) {
        return;
    }
    DownloadRegisterEntry* entry = DownloadRegister::instance().getFile(*message.fileData);
    entry->forgetMissingFile(); // deleted since the menu opened: nothing to save
    if (!entry->isReady) {
        return;
    }
    emitLater(this, [this, path = entry->filePath, name = suggestedSaveName(*message.fileData)] {
        emit saveAsRequested(path, name);
    });
}

void MessageActions::confirm(bool yes)
{
    const MessagePtr message = std::exchange(pending_, nullptr);
    if (!yes || !message) {
        conversation_->setTextFieldFocus();
        return;
    }
    if (!isKnownToPhone(*message)) {
        // The phone has no copy to act on: taking it back here is all there is to do.
        conversation_->discardUnsentMessage(message);
        conversation_->setTextFieldFocus();
        return;
    }
    const auto action = pendingAction_ == MessageAction::Retract ? ConversationAction::RetractMessage
                                                                 : ConversationAction::DeleteMessage;
    controller_.requestMaker().actionFromDesktop(*conversation_, message.get(), action);
}

void MessageActions::forward(const QStringList& uids)
{
    const MessagePtr message = std::exchange(pending_, nullptr);
    if (!message) {
        return;
    }
    conversation_->setReplyMessage(nullptr);
    for (const QString& uid : uids) {
        if (const ConversationPtr target = Conversation::findByUID(uid)) {
            forwardTo(*target, *message);
        }
    }
}

void MessageActions::forwardTo(Conversation& target, const Message& message)
{
    if (message.isFile && message.fileData) {
        target.sendFileMessage(*message.fileData); // the same descriptor: nothing is uploaded again
        return;
    }
    auto copy = Message::create(message.text(), controller_.scheduler().nowMs());
    copy->isPending = true;
    copy->quotedMessage = target.replyMessage;
    target.sendMessage(copy);
}

void MessageActions::retry(const MessagePtr& message)
{
    // The failed mark stays until the phone's echo replaces the flags.
    message->isPending = true;
    conversation_->sendMessage(message);
}

void MessageActions::showInfo(const MessagePtr& message)
{
    if (conversation_->isGroup && message->messageRecipientList.isEmpty()) {
        controller_.requestMaker().actionFromDesktop(
            *conversation_, message.get(), ConversationAction::GroupMessageRecipient);
    }
    conversation_->showMessageInfo(message);
}

} // namespace vexora
