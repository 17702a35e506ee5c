#pragma once

#include "model/message.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace vexora {

class Notifier;
class RetryWithBackoff;
class ScopedTimer;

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

class Conversation;
using ConversationPtr = std::shared_ptr<Conversation>;

// Owner of every conversation known since start-up or the last logout, and of the list-change
// stream the conversation list listens to. One per process, reached through Conversation.
class ConversationRegistry final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] int listListenerCount() const;
    void setNotifier(Notifier* notifier) { notifier_ = notifier; }
    [[nodiscard]] Notifier* notifier() const { return notifier_; }

signals:
    void convStream(int code);

private:
    friend class Conversation;
    QList<ConversationPtr> conversations_;
    // Indexes over conversations_: the first registered conversation of each key.
    QHash<QString, ConversationPtr> byUid_;
    QHash<QString, ConversationPtr> groupsByUid_;
    QHash<qint64, ConversationPtr> contactsByPin_;
    Notifier* notifier_ = nullptr;
};

// One chat as the phone reports it, holding its messages newest first.
class Conversation final : public QObject {
    Q_OBJECT
public:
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
    [[nodiscard]] qsizetype messageCount() const { return static_cast<qsizetype>(store_.size()); }
    [[nodiscard]] const MessagePtr& messageAt(qsizetype newestFirstIndex) const;
    [[nodiscard]] QList<MessagePtr> messages() const;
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
    // How many of the four change streams have at least one subscriber.
    [[nodiscard]] int listenerCount() const;

    // --- Outgoing delivery ---
    void sendTextMessage(const QString& text);
    void sendFileMessage(const FileData& fileData);
    void sendMessage(const MessagePtr& message);
    // Takes back a message the phone has not acknowledged (it has no phone id yet): its delivery
    // stops, so it is never sent, and it leaves the conversation. Nothing goes to the phone.
    void discardUnsentMessage(const MessagePtr& message);

signals:
    void stream(int code);
    void replyStream(vexora::MessagePtr message);
    void messageInfoStream(vexora::MessagePtr message);
    void textFieldFocusStream(bool focus);

private:
    struct IdEntry {
        Message* first = nullptr; // valid while count is 1
        int count = 0;
    };
    // A message id with its hash worked out once: growing the index of a long chat then moves
    // entries without reading every id again, and most mismatches end before the text.
    struct IdKey {
        explicit IdKey(const QString& globalID)
            : id(globalID)
            , hash(qHash(globalID, QHashSeed::globalSeed()))
        {
        }
        QString id;
        size_t hash;
        friend bool operator==(const IdKey& a, const IdKey& b) { return a.hash == b.hash && a.id == b.id; }
        friend size_t qHash(const IdKey& key, size_t) { return key.hash; }
    };
    struct Delivery;

    Conversation();
    static void registerConversation(const ConversationPtr& conversation);
    void updateLastUpdateTime();
    [[nodiscard]] bool isOpenOnScreen() const;
    void insertAt(qsizetype newestFirstIndex, const MessagePtr& message);
    void eraseStoreIndex(std::size_t storeIndex);
    [[nodiscard]] std::optional<std::size_t> storeIndexOf(const Message* message) const;
    void indexAdd(Message* message);
    void indexRemove(Message* message);
    void runDeliveryJob(Delivery& delivery);
    void finishDelivery(Delivery& delivery);

    // Oldest first internally, so the usual insertion at the newest end is cheap.
    std::vector<MessagePtr> store_;
    QHash<IdKey, IdEntry> byGlobalId_;
    std::list<std::unique_ptr<Delivery>> deliveries_;
};

} // namespace vexora

Q_DECLARE_METATYPE(vexora::MessagePtr)
