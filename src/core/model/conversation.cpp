#include "model/conversation.h"

#include "model/delivery.h"

#include "session/master_controller.h"
#include "util/emit_later.h"
#include "util/ids.h"
#include "util/nearly_sorted.h"
#include "util/notifier.h"

#include <QDebug>
#include <QMetaMethod>

#include <algorithm>

namespace vexora {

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
    return QString::number(count) + (count == 1 ? u" UNREAD MESSAGE"_qs : u" UNREAD MESSAGES"_qs);
}

int ConversationRegistry::listListenerCount() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&ConversationRegistry::convStream)) ? 1 : 0;
}

// ---------------------------------------------------------------- the registry

ConversationRegistry& Conversation::registry()
{
    static ConversationRegistry instance;
    return instance;
}

Conversation::Conversation() = default;
Conversation::~Conversation() = default;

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
    conversation->uid = contactUid(static_cast<quint64>(pin));
    conversation->name = name;
    conversation->profileUrl = profileUrl;
    conversation->isGroup = false;
    return conversation;
}

void Conversation::registerConversation(const ConversationPtr& conversation)
{
    auto& reg = registry();
    reg.conversations_.append(conversation);
    if (!reg.byUid_.contains(conversation->uid)) {
        reg.byUid_.insert(conversation->uid, conversation);
    }
    if (conversation->isGroup) {
        reg.groupsByUid_.insert(conversation->uid, conversation);
    } else if (conversation->vxPin) {
        reg.contactsByPin_.insert(*conversation->vxPin, conversation);
    }
}

ConversationPtr Conversation::findOrCreateGroupBy(const QString& groupID, const QString& name)
{
    if (ConversationPtr found = registry().groupsByUid_.value(groupID)) {
        return found;
    }
    ConversationPtr created = byUIDAndName(groupID, name);
    registerConversation(created);
    return created;
}

ConversationPtr Conversation::findOrCreateContactBy(
    qint64 pin, const QString& name, const std::optional<QString>& profileUrl)
{
    if (ConversationPtr found = registry().contactsByPin_.value(pin)) {
        return found;
    }
    ConversationPtr created = byVXPinAndName(pin, name, profileUrl);
    registerConversation(created);
    return created;
}

ConversationPtr Conversation::findByUID(const QString& uid)
{
    return registry().byUid_.value(uid);
}

QList<ConversationPtr> Conversation::all()
{
    // Read by the chat list after every change: one allocation, not one per doubling.
    QList<ConversationPtr> listed;
    listed.reserve(registry().conversations_.size());
    for (const ConversationPtr& conversation : std::as_const(registry().conversations_)) {
        if (conversation->isGroup || conversation->messageCount() > 1) {
            listed.append(conversation);
        }
    }
    return listed;
}

QList<ConversationPtr> Conversation::findConversation(const QString& query)
{
    if (query.isEmpty()) {
        return all();
    }
    const QString needle = query.toLower();
    QList<ConversationPtr> found;
    for (const ConversationPtr& conversation : std::as_const(registry().conversations_)) {
        if (conversation->name.toLower().contains(needle)) {
            found.append(conversation);
        }
    }
    return found;
}

void Conversation::sortByRecent()
{
    // Runs after every new message: usually just that message's chat is out of place.
    auto& list = registry().conversations_;
    sortNearlySorted(list.begin(), list.end(),
        [](const ConversationPtr& a, const ConversationPtr& b) { return a->lastUpdateTime > b->lastUpdateTime; });
}

void Conversation::clear()
{
    auto& reg = registry();
    reg.conversations_.clear();
    reg.byUid_.clear();
    reg.groupsByUid_.clear();
    reg.contactsByPin_.clear();
}

void Conversation::notifyConversationListChanged()
{
    auto& reg = registry();
    if (reg.listListenerCount() > 0) {
        emitLater(&reg, [&reg] { emit reg.convStream(0); });
    }
}

// ---------------------------------------------------------------- messages

const MessagePtr& Conversation::messageAt(qsizetype newestFirstIndex) const
{
    return store_[store_.size() - 1 - static_cast<std::size_t>(newestFirstIndex)];
}

QList<MessagePtr> Conversation::messages() const
{
    return QList<MessagePtr>(store_.rbegin(), store_.rend());
}

MessagePtr Conversation::findMessageByGlobalID(const QString& globalID) const
{
    const auto found = byGlobalId_.constFind(IdKey(globalID));
    if (found == byGlobalId_.cend()) {
        return nullptr;
    }
    if (found->count == 1) {
        const auto at = storeIndexOf(found->first);
        return at ? store_[*at] : nullptr;
    }
    // Several messages share the id: the first in newest-first order wins.
    for (auto it = store_.rbegin(); it != store_.rend(); ++it) {
        if ((*it)->globalID == globalID) {
            return *it;
        }
    }
    return nullptr;
}

void Conversation::addOrUpdateMessage(const MessagePtr& message, bool silent)
{
    if (MessagePtr held = findMessageByGlobalID(message->globalID)) {
        if (held != message) {
            held->copy(*message);
        }
    } else {
        addMessage(message);
        Notifier* notifier = registry().notifier();
        if (message->isReceived && !isMute && unreadCount > 0 && !silent && !isOpenOnScreen() && notifier) {
            notifier->showNotificationsWithThreadIdentifier(name);
        }
    }
    updateLastUpdateTime();
}

void Conversation::addMessage(const MessagePtr& message)
{
    if (isGroup) {
        message->isGroupMessage = true;
    }
    if (store_.empty() || store_.back()->creationTime <= message->creationTime) {
        insertAt(0, message);
    } else if (store_.front()->creationTime >= message->creationTime) {
        insertAt(messageCount(), message);
    } else {
        insertAt(0, message);
        sortMessages();
    }
}

void Conversation::sortMessages()
{
    // Oldest first inside, so newest first outside. Usually one message is out of place.
    sortNearlySorted(store_.begin(), store_.end(),
        [](const MessagePtr& a, const MessagePtr& b) { return a->creationTime < b->creationTime; });
}

void Conversation::clearMessageList()
{
    store_.clear();
    byGlobalId_.clear();
    updateLastUpdateTime();
}

void Conversation::remove(const MessagePtr& message)
{
    if (const auto at = storeIndexOf(message.get())) {
        eraseStoreIndex(*at);
    }
}

void Conversation::removeMessage(const Message& message)
{
    if (MessagePtr held = findMessageByGlobalID(message.globalID)) {
        remove(held);
    }
}

void Conversation::addOrUpdateMessageUnreadCount(const MessagePtr& marker, Conversation& conversation)
{
    if (conversation.isOpenOnScreen()) {
        return;
    }
    conversation.removeMessage(*marker);
    qInfo().noquote() << QStringLiteral("unread position %1").arg(std::max(1, conversation.unreadCount - 1));
    // Past the end of a short list the marker goes after the oldest message.
    const qsizetype index = std::clamp<qsizetype>(conversation.unreadCount, 0, conversation.messageCount());
    conversation.insertAt(index, marker);
}

void Conversation::clearUnread(const QString& uidOfMarker)
{
    for (auto it = store_.rbegin(); it != store_.rend(); ++it) {
        if ((*it)->type == Message::UnreadMarkerType && (*it)->globalID == uidOfMarker) {
            qInfo().noquote() << u"Remove unread "_qs + (*it)->uuid;
            eraseStoreIndex(static_cast<std::size_t>(std::distance(it, store_.rend()) - 1));
            notifyConversationChanged();
            return;
        }
    }
}

void Conversation::updateLastUpdateTime()
{
    if (!store_.empty()) {
        lastUpdateTime = store_.back()->creationTime;
    }
}

bool Conversation::isOpenOnScreen() const
{
    return MasterController::instance().currentConversation.get() == this;
}

void Conversation::insertAt(qsizetype newestFirstIndex, const MessagePtr& message)
{
    const auto position = store_.size() - static_cast<std::size_t>(newestFirstIndex);
    store_.insert(store_.begin() + static_cast<std::ptrdiff_t>(position), message);
    indexAdd(message.get());
}

void Conversation::eraseStoreIndex(std::size_t storeIndex)
{
    MessagePtr removed = store_[storeIndex];
    store_.erase(store_.begin() + static_cast<std::ptrdiff_t>(storeIndex));
    indexRemove(removed.get());
}

std::optional<std::size_t> Conversation::storeIndexOf(const Message* message) const
{
    // Searched from the newest end, where almost every change happens.
    for (std::size_t i = store_.size(); i-- > 0;) {
        if (store_[i].get() == message) {
            return i;
        }
    }
    return std::nullopt;
}

void Conversation::indexAdd(Message* message)
{
    IdEntry& entry = byGlobalId_[IdKey(message->globalID)];
    entry.first = message;
    ++entry.count;
}

void Conversation::indexRemove(Message* message)
{
    const auto found = byGlobalId_.find(IdKey(message->globalID));
    if (found == byGlobalId_.end()) {
        return;
    }
    if (--found->count <= 0) {
        byGlobalId_.erase(found);
        return;
    }
    if (found->count == 1) {
        for (const MessagePtr& held : store_) {
            if (held->globalID == message->globalID) {
                found->first = held.get();
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- screens

void Conversation::setReplyMessage(const MessagePtr& message)
{
    replyMessage = message;
    if (isSignalConnected(QMetaMethod::fromSignal(&Conversation::replyStream))) {
        emitLater(this, [this, message] { emit replyStream(message); });
    }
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
    if (listenerCount() > 0) {
        emitLater(this, [this, code] { emit stream(code); });
    }
}

int Conversation::listenerCount() const
{
    int count = 0;
    for (const QMetaMethod& signal :
        { QMetaMethod::fromSignal(&Conversation::stream), QMetaMethod::fromSignal(&Conversation::replyStream),
            QMetaMethod::fromSignal(&Conversation::messageInfoStream),
            QMetaMethod::fromSignal(&Conversation::textFieldFocusStream) }) {
        count += isSignalConnected(signal) ? 1 : 0;
    }
    return count;
}

} // namespace vexora
