#include "model/conversation_registry.h"

#include "model/conversation.h"
#include "util/emit_later.h"
#include "util/nearly_sorted.h"

#include <QMetaMethod>

namespace vexora {

int ConversationRegistry::listListenerCount() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&ConversationRegistry::convStream)) ? 1 : 0;
}

void ConversationRegistry::add(const ConversationPtr& conversation)
{
    conversations_.append(conversation);
    if (!byUid_.contains(conversation->uid)) {
        byUid_.insert(conversation->uid, conversation);
    }
    if (conversation->isGroup) {
        groupsByUid_.insert(conversation->uid, conversation);
    } else if (conversation->vxPin) {
        contactsByPin_.insert(*conversation->vxPin, conversation);
    }
}

QList<ConversationPtr> ConversationRegistry::listed() const
{
    // Read by the chat list after every change: one allocation, not one per doubling.
    QList<ConversationPtr> listed;
    listed.reserve(conversations_.size());
    for (const ConversationPtr& conversation : conversations_) {
        if (conversation->isGroup || conversation->messageCount() > 1) {
            listed.append(conversation);
        }
    }
    return listed;
}

QList<ConversationPtr> ConversationRegistry::named(const QString& query) const
{
    const QString needle = query.toLower();
    QList<ConversationPtr> found;
    for (const ConversationPtr& conversation : conversations_) {
        if (conversation->name.toLower().contains(needle)) {
            found.append(conversation);
        }
    }
    return found;
}

void ConversationRegistry::sortByRecent()
{
    // Runs after every new message: usually just that message's chat is out of place.
    sortNearlySorted(conversations_.begin(), conversations_.end(),
        [](const ConversationPtr& a, const ConversationPtr& b) { return a->lastUpdateTime > b->lastUpdateTime; });
}

void ConversationRegistry::clear()
{
    conversations_.clear();
    byUid_.clear();
    groupsByUid_.clear();
    contactsByPin_.clear();
}

void ConversationRegistry::notifyListChanged()
{
    if (listListenerCount() > 0) {
        emitLater(this, [this] { emit convStream(0); });
    }
}

} // namespace vexora
