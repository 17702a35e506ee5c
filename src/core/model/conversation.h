#pragma once

#include "model/conversation_registry.h"
#include "model/message.h"
#include "model/message_store.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace vexora {

// Conversation actions that the desktop asks the phone to carry out; the number goes on the wire.
enum class ConversationAction : int {
    GroupDetail = 1,
    DeleteMessage = 2,
    RetractMessage = 3,
    GroupMessageRecipient = 4,
    ClearHistory = 5,
    MuteConversation = 6,
};
[[nodiscard]] QString toString(ConversationAction action);

struct GroupParticipant {
    QString name;
    std::optional<QString> vxPin;
    bool inRoster = false;
    std::optional<QString> profileUrl;
    bool isAdmin = false;
};

struct GroupDetail {
    QList<GroupParticipant> groupParticipant;
};

// "1 UNREAD MESSAGE", "3 UNREAD MESSAGES".
[[nodiscard]] QString getUnreadText(int count);

// One chat as the phone reports it, holding its messages newest first. The jobs live in rooms of
// their own (the registry, the message store, the sender beside the session); this class keeps the
// operations and change streams the screens and the session know it by.
class Conversation final : public QObject {
    Q_OBJECT
public:
    // The code of `stream` that tells the view has just asked the phone for older messages.
    static constexpr int olderMessagesLoadingCode = 1;

    ~Conversation() override;

    // --- The registry ---
    static ConversationRegistry& registry();
    static ConversationPtr byUIDAndName(const QString& uid, const QString& name);
    static ConversationPtr byVXPinAndName(qint64 pin, const QString& name, const std::optional<QString>& profileUrl);
    static ConversationPtr findOrCreateGroupBy(const QString& groupID, const QString& name);
    static ConversationPtr findOrCreateContactBy(
        qint64 pin, const QString& name, const std::optional<QString>& profileUrl);
    static ConversationPtr findByUID(const QString& uid);
    // Groups, and contact chats holding at least two messages, in registry order.
    static QList<ConversationPtr> all();
    static QList<ConversationPtr> findConversation(const QString& query);
    static void sortByRecent();
    static void clear();
    static void notifyConversationListChanged();

    // --- Fields ---
    qint64 lastUpdateTime = 0;
    QString name;
    std::optional<qint64> vxPin;
    bool isGroup = false;
    QString uid;
    MessagePtr replyMessage;
    int unreadCount = 0;
    std::optional<GroupDetail> groupDetail;
    std::optional<QString> profileUrl;
    bool isMute = false;
    QString serverName;
    QString orgName;

    // --- Messages, newest first ---
    [[nodiscard]] qsizetype messageCount() const { return store_.size(); }
    [[nodiscard]] const MessagePtr& messageAt(qsizetype newestFirstIndex) const { return store_.at(newestFirstIndex); }
    [[nodiscard]] QList<MessagePtr> messages() const { return store_.newestFirst(); }
    [[nodiscard]] MessagePtr findMessageByGlobalID(const QString& globalID) const;

    void addOrUpdateMessage(const MessagePtr& message, bool silent = true);
    void addMessage(const MessagePtr& message);
    void sortMessages();
    void clearMessageList();
    void remove(const MessagePtr& message);
    void removeMessage(const Message& message);
    void addOrUpdateMessageUnreadCount(const MessagePtr& marker, Conversation& conversation);
    void clearUnread(const QString& uid);

    // --- Composer and screens ---
    void setReplyMessage(const MessagePtr& message);
    void setTextFieldFocus();
    void showMessageInfo(const MessagePtr& message);
    void notifyConversationChanged(int code = 0);
    // The view has asked the phone for older messages; the next plain change ends the loading.
    void notifyOlderMessagesLoading() { notifyConversationChanged(olderMessagesLoadingCode); }
    // How many of the four change streams have at least one subscriber.
    [[nodiscard]] int listenerCount() const;

    // --- Outgoing delivery ---
    // Both build a pending message and hand it to sendMessage.
    void sendTextMessage(const QString& text);
    void sendFileMessage(const FileData& fileData);
    // Shows the pending message at once; the registry's sender delivers it.
    void sendMessage(const MessagePtr& message);
    // Takes back a message the phone has not acknowledged (it has no phone id yet): its delivery
    // stops, so it is never sent, and it leaves the conversation. Nothing goes to the phone.
    void discardUnsentMessage(const MessagePtr& message);

signals:
    void stream(int code);
    void replyStream(vexora::MessagePtr message);
    void messageInfoStream(vexora::MessagePtr message);
    void textFieldFocusStream(bool focus);
    // Sent with every event of `stream`: true for its older-messages code, false for any other
    // change (the phone's answer among them).
    void olderMessagesLoadingChanged(bool loading);

private:
    Conversation();
    void updateLastUpdateTime();
    [[nodiscard]] bool isOpenOnScreen() const;
    [[nodiscard]] bool hasChangeListeners() const;
    [[nodiscard]] qint64 nowMs() const;

    MessageStore store_;
    // The newest change queued for the screens that has not reached them: a change of the same code
    // made meanwhile is told by it, as the screens read the conversation when it arrives.
    struct QueuedChange {
        int code = 0;
        quint64 ticket = 0;
    };
    std::optional<QueuedChange> queuedChange_;
    quint64 changeTickets_ = 0;
};

} // namespace vexora

Q_DECLARE_METATYPE(vexora::MessagePtr)
