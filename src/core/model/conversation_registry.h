#pragma once

#include "model/message.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace vexora {

class Conversation;
class MessageSender;
using ConversationPtr = std::shared_ptr<Conversation>;

// Owner of every conversation known since start-up or the last logout, and of the list-change
// stream the conversation list listens to. One per process, reached through Conversation.
class ConversationRegistry final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] int listListenerCount() const;

    // The first registered conversation of the key, or null.
    [[nodiscard]] ConversationPtr findByUid(const QString& uid) const { return byUid_.value(uid); }
    [[nodiscard]] ConversationPtr findGroup(const QString& groupID) const { return groupsByUid_.value(groupID); }
    [[nodiscard]] ConversationPtr findContact(qint64 pin) const { return contactsByPin_.value(pin); }
    void add(const ConversationPtr& conversation);
    // Groups, and contact chats holding at least two messages, in registry order.
    [[nodiscard]] QList<ConversationPtr> listed() const;
    [[nodiscard]] QList<ConversationPtr> named(const QString& query) const;
    void sortByRecent();
    // A conversation's time changed: until the next sort it may be out of place.
    void noteTimeChanged(const Conversation* conversation);
    void clear();
    void notifyListChanged();

    // Whoever sends for the model; the session installs itself here, the model never reaches for it.
    void setSender(MessageSender* sender) { sender_ = sender; }
    [[nodiscard]] MessageSender* sender() const { return sender_; }

signals:
    void convStream(int code);
    // A message from the phone joined a conversation and its caller did not ask for silence;
    // whether it becomes a desktop notification is the screens' decision.
    void incomingMessageArrived(vexora::Conversation* conversation, const vexora::MessagePtr& message);

private:
    QList<ConversationPtr> conversations_;
    // Indexes over conversations_: the first registered conversation of each key.
    QHash<QString, ConversationPtr> byUid_;
    QHash<QString, ConversationPtr> groupsByUid_;
    QHash<qint64, ConversationPtr> contactsByPin_;
    MessageSender* sender_ = nullptr;
    bool listChangeQueued_ = false;
    // Conversations whose time changed, or that joined, since the list was last sorted.
    QList<const Conversation*> unplaced_;

    [[nodiscard]] bool moveIntoPlace(const Conversation* conversation);
};

} // namespace vexora
