/*
 * Implements Conversation's registry access, message bookkeeping and screen notifications. The
 * static helpers create conversations and look them up in one function-local ConversationRegistry;
 * the find-or-create helpers add new ones to it. Messages live in the private MessageStore, newest
 * first. Each change in the newest message's creation time updates lastUpdateTime and tells the
 * registry that this conversation may be out of place until the next sortByRecent. Screen signals
 * are deferred through emitLater or emitSoon and sent only when something is connected.
 * notifyConversationChanged merges repeated changes of one code while one is still queued.
 */
#include "model/conversation.h"

#include "session/master_controller.h"
#include "util/emit_later.h"
#include "util/ids.h"
#include "util/log.h"

#include <QMetaMethod>

#include <algorithm>

namespace vexora {

// Actions outside the known list fall back to their number; for example, 7 gives
// "ConversationAction.7".
QString toString(ConversationAction action)
{
    switch (action) {
    case ConversationAction::GroupDetail:
        return QStringLiteral("ConversationAction.GroupDetail");
    case ConversationAction::DeleteMessage:
        return QStringLiteral("ConversationAction.DeleteMessage");
    case ConversationAction::RetractMessage:
        return QStringLiteral("ConversationAction.RetractMessage");
    case ConversationAction::GroupMessageRecipient:
        return QStringLiteral("ConversationAction.GroupMessageRecipient");
    case ConversationAction::ClearHistory:
        return QStringLiteral("ConversationAction.ClearHistory");
    case ConversationAction::MuteConversation:
        return QStringLiteral("ConversationAction.MuteConversation");
    }
    return QStringLiteral("ConversationAction.%1").arg(static_cast<int>(action));
}

QString getUnreadText(int count)
{
    // Only 1 is singular, so 0 gives "0 UNREAD MESSAGES".
    return QString::number(count) + (count == 1 ? u" UNREAD MESSAGE"_qs : u" UNREAD MESSAGES"_qs);
}

// ---------------------------------------------------------------- the registry

ConversationRegistry& Conversation::registry()
{
    // Built on first use and shared by every caller for the life of the process.
    static ConversationRegistry instance;
    return instance;
}

Conversation::Conversation() = default;
Conversation::~Conversation() = default;

// Makes a group conversation without registering it; findOrCreateGroupBy does the registering.
ConversationPtr Conversation::byUIDAndName(const QString& uid, const QString& name)
{
    ConversationPtr conversation(new Conversation());
    conversation->uid = uid;
    conversation->name = name;
    conversation->isGroup = true;
    return conversation;
}

ConversationPtr Conversation::byVXPinAndName(qint64 pin, const QString& name, const std::optional<QString>& profileUrl)
{
    ConversationPtr conversation(new Conversation());
    conversation->vxPin = pin;
    // The uid is derived from the pin, so the registry's uid index also finds contact chats.
    conversation->uid = contactUid(static_cast<quint64>(pin));
    conversation->name = name;
    conversation->profileUrl = profileUrl;
    conversation->isGroup = false;
    return conversation;
}

ConversationPtr Conversation::findOrCreateGroupBy(const QString& groupID, const QString& name)
{
    // An existing group is returned as it is; the name argument is not applied to it.
    if (ConversationPtr found = registry().findGroup(groupID)) {
        return found;
    }
    ConversationPtr created = byUIDAndName(groupID, name);
    registry().add(created);
    return created;
}

ConversationPtr Conversation::findOrCreateContactBy(
    qint64 pin, const QString& name, const std::optional<QString>& profileUrl)
{
    // An existing contact is returned as it is; name and profileUrl are not applied to it.
    if (ConversationPtr found = registry().findContact(pin)) {
        return found;
    }
    ConversationPtr created = byVXPinAndName(pin, name, profileUrl);
    registry().add(created);
    return created;
}

ConversationPtr Conversation::findByUID(const QString& uid)
{
    return registry().findByUid(uid);
}

QList<ConversationPtr> Conversation::all()
{
    return registry().listed();
}

QList<ConversationPtr> Conversation::findConversation(const QString& query)
{
    // A non-empty query matches names case-insensitively across every registered conversation.
    // This includes contact chats with fewer than two messages, which all() leaves out.
    return query.isEmpty() ? all() : registry().named(query);
}

void Conversation::sortByRecent()
{
    registry().sortByRecent();
}

void Conversation::clear()
{
    registry().clear();
}

void Conversation::notifyConversationListChanged()
{
    registry().notifyListChanged();
}

// ---------------------------------------------------------------- messages

MessagePtr Conversation::findMessageByGlobalID(const QString& globalID) const
{
    return store_.findByGlobalID(globalID);
}

void Conversation::addOrUpdateMessage(const MessagePtr& message, bool silent)
{
    // A known global id updates the held object in place, so anyone already holding that pointer
    // sees the new values. Only a new received message, when silent is false, raises
    // incomingMessageArrived. The default is silent.
    if (MessagePtr held = store_.findByGlobalID(message->globalIDUtf8())) {
        if (held != message) {
            held->copy(*message);
        }
    } else {
        addMessage(message);
        if (message->isReceived && !silent) {
            emit registry().incomingMessageArrived(this, message);
        }
    }
    // Runs for updates too, because an update can change the newest message's creation time.
    updateLastUpdateTime();
}

void Conversation::addMessage(const MessagePtr& message)
{
    if (isGroup) {
        // Every message added to a group conversation is marked as a group message.
        message->isGroupMessage = true;
    }
    store_.insertByCreationTime(message);
}

void Conversation::sortMessages()
{
    store_.sortByCreationTime();
}

void Conversation::clearMessageList()
{
    store_.clear();
    // An empty store leaves lastUpdateTime at its old value, because updateLastUpdateTime skips
    // empty stores.
    updateLastUpdateTime();
}

void Conversation::remove(const MessagePtr& message)
{
    // The conversation's time is not updated here; callers that need it call updateLastUpdateTime
    // themselves.
    store_.remove(message.get());
}

void Conversation::removeMessage(const Message& message)
{
    // Matches by global id, so a different object carrying the same id removes the held one. An
    // unknown id does nothing.
    if (MessagePtr held = store_.findByGlobalID(message.globalIDUtf8())) {
        remove(held);
    }
}

void Conversation::addOrUpdateMessageUnreadCount(const MessagePtr& marker, Conversation& conversation)
{
    // Works on the conversation passed in, not on this, and does nothing while that conversation
    // is open on screen.
    if (conversation.isOpenOnScreen()) {
        return;
    }
    // Any earlier copy of the marker is removed first, so placing it again never duplicates it.
    conversation.removeMessage(*marker);
    qCInfo(lcModel).noquote() << u"unread position "_qs + QString::number(std::max(1, conversation.unreadCount - 1));
    // Past the end of a short list the marker goes after the oldest message.
    const qsizetype index = std::clamp<qsizetype>(conversation.unreadCount, 0, conversation.messageCount());
    conversation.store_.insertAt(index, marker);
}

void Conversation::clearUnread(const QString& uidOfMarker)
{
    // The marker is found by both its unread-marker type and its global id; when none matches,
    // nothing is notified.
    const auto at = store_.indexWhere([&uidOfMarker](const Message& message) {
        return message.type == Message::UnreadMarkerType && message.hasGlobalID(uidOfMarker);
    });
    if (!at) {
        return;
    }
    qCInfo(lcModel).noquote() << u"Remove unread "_qs + store_.at(*at)->uuid();
    store_.removeAt(*at);
    notifyConversationChanged();
}

void Conversation::updateLastUpdateTime()
{
    // lastUpdateTime follows the newest message's creation time. The registry hears only of a real
    // change: a newest time going from 100 to 250 notes it, and staying at 250 does not.
    if (!store_.isEmpty() && lastUpdateTime != store_.at(0)->creationTime) {
        lastUpdateTime = store_.at(0)->creationTime;
        registry().noteTimeChanged(this);
    }
}

bool Conversation::isOpenOnScreen() const
{
    // Open on screen means this is the session's current conversation.
    return MasterController::instance().currentConversation.get() == this;
}

// ---------------------------------------------------------------- screens

void Conversation::setReplyMessage(const MessagePtr& message)
{
    replyMessage = message;
    // With no subscriber the reply is stored but no signal is queued.
    if (isSignalConnected(QMetaMethod::fromSignal(&Conversation::replyStream))) {
        emitLater(this, [this, message] { emit replyStream(message); });
    }
    // Focus is requested every time, even when the reply is cleared with null.
    setTextFieldFocus();
}

void Conversation::setTextFieldFocus()
{
    if (isSignalConnected(QMetaMethod::fromSignal(&Conversation::textFieldFocusStream))) {
        emitLater(this, [this] { emit textFieldFocusStream(true); });
    }
}

void Conversation::showMessageInfo(const MessagePtr& message)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&Conversation::messageInfoStream))) {
        emitLater(this, [this, message] { emit messageInfoStream(message); });
    }
}

void Conversation::notifyConversationChanged(int code)
{
    // A second change of the code already queued is dropped, because the queued emission will make
    // the screens read the conversation anyway. A different code queues its own emission.
    if ((queuedChange_ && queuedChange_->code == code) || !hasChangeListeners()) {
        return;
    }
    // The ticket stops an older emission from clearing the record of a newer one. For example,
    // code 0 is queued with ticket 5, then code 1 with ticket 6. When ticket 5 runs it leaves
    // ticket 6 recorded, so another code-1 change is still merged until ticket 6 runs.
    const quint64 ticket = ++changeTickets_;
    queuedChange_ = QueuedChange { code, ticket };
    emitSoon(this, [this, code, ticket] {
        if (queuedChange_ && queuedChange_->ticket == ticket) {
            queuedChange_.reset();
        }
        emit stream(code);
        // Every emission also ends or starts the loading state: true only for
        // olderMessagesLoadingCode.
        emit olderMessagesLoadingChanged(code == olderMessagesLoadingCode);
    });
}

bool Conversation::hasChangeListeners() const
{
    // olderMessagesLoadingChanged counts as a listener here, although listenerCount leaves it out.
    return listenerCount() > 0
        || isSignalConnected(QMetaMethod::fromSignal(&Conversation::olderMessagesLoadingChanged));
}

int Conversation::listenerCount() const
{
    int count = 0;
    // Each connected signal adds one, so the result ranges from 0 to 4.
    for (const QMetaMethod& signal :
        { QMetaMethod::fromSignal(&Conversation::stream), QMetaMethod::fromSignal(&Conversation::replyStream),
            QMetaMethod::fromSignal(&Conversation::messageInfoStream),
            QMetaMethod::fromSignal(&Conversation::textFieldFocusStream) }) {
        count += isSignalConnected(signal) ? 1 : 0;
    }
    return count;
}

} // namespace vexora
