#include "model/conversation_registry.h"

#include "model/conversation.h"
#include "util/emit_later.h"
#include "util/nearly_sorted.h"

#include <QMetaMethod>

#include <algorithm>

namespace vexora {

int ConversationRegistry::listListenerCount() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&ConversationRegistry::convStream)) ? 1 : 0;
}

void ConversationRegistry::add(const ConversationPtr& conversation)
{
    conversations_.append(conversation);
    noteTimeChanged(conversation.get());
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
    // Runs after every new message, when usually just that message's chat has changed its time
    // since the last sort: only it needs to move, and nothing else needs to be read.
    if (unplaced_.size() != 1 || !moveIntoPlace(unplaced_.front())) {
        sortNearlySorted(conversations_.begin(), conversations_.end(),
            [](const ConversationPtr& a, const ConversationPtr& b) { return a->lastUpdateTime > b->lastUpdateTime; });
    }
    unplaced_.clear();
}

void ConversationRegistry::noteTimeChanged(const Conversation* conversation)
{
    if (unplaced_.size() < 2 && !unplaced_.contains(conversation)) {
        unplaced_.append(conversation);
    }
}

// Where a stable sort puts the one element out of place in a sorted list: after the equal ones
// before it, before the equal ones after it.
bool ConversationRegistry::moveIntoPlace(const Conversation* conversation)
{
    const auto first = conversations_.begin();
    const auto last = conversations_.end();
    const auto it
        = std::find_if(first, last, [conversation](const ConversationPtr& held) { return held.get() == conversation; });
    if (it == last) {
        return false;
    }
    const auto newer
        = [](const ConversationPtr& a, const ConversationPtr& b) { return a->lastUpdateTime > b->lastUpdateTime; };
    if (it != first && newer(*it, *first)) {
        std::rotate(first, it, it + 1); // the usual case: the newest message of all
    } else if (it != first && newer(*it, *(it - 1))) {
        std::rotate(std::upper_bound(first, it, *it, newer), it, it + 1);
    } else if (it + 1 != last && newer(*(it + 1), *it)) {
        std::rotate(it, it + 1, std::lower_bound(it + 1, last, *it, newer));
    }
    return true;
}

void ConversationRegistry::clear()
{
    conversations_.clear();
    unplaced_.clear();
    byUid_.clear();
    groupsByUid_.clear();
    contactsByPin_.clear();
}

void ConversationRegistry::notifyListChanged()
{
    // One change queued for the list tells every change made before it reaches the list.
    if (!listChangeQueued_ && listListenerCount() > 0) {
        listChangeQueued_ = true;
        emitSoon(this, [this] {
            listChangeQueued_ = false;
            emit convStream(0);
        });
    }
}

} // namespace vexora
