/*
 * Keeps one conversation's messages in a vector ordered oldest first and shows them newest first,
 * so newest-first index i is vector slot size-1-i. Each insertion goes through insertAt and each
 * removal through eraseStoreIndex, and both keep the globalID hash index in step with the vector;
 * clear empties the two together. Lookups by id try the index first and scan the ids when a hash
 * is shared or its entry does not check out.
 */
#include "model/message_store.h"

#include "util/nearly_sorted.h"

namespace vexora {

const MessagePtr& MessageStore::at(qsizetype newestFirstIndex) const
{
    // With five messages, index 0 reads slot 4, the newest, and index 4 reads slot 0.
    return store_[store_.size() - 1 - static_cast<std::size_t>(newestFirstIndex)];
}

QList<MessagePtr> MessageStore::newestFirst() const
{
    return QList<MessagePtr>(store_.rbegin(), store_.rend());
}

MessagePtr MessageStore::findByGlobalID(const QString& globalID) const
{
    // Converts the id to UTF-8 so that hashing and comparing work on the same bytes the messages
    // hold.
    return findByGlobalID(QUtf8StringView(compactUtf8(globalID)));
}

MessagePtr MessageStore::findByGlobalID(QUtf8StringView globalID) const
{
    const auto found = byIdHash_.constFind(idHash(globalID));
    if (found == byIdHash_.cend()) {
        return nullptr;
    }
    // A unique hash names one message, which is confirmed to be still held and to carry exactly
    // this id, since another id with the same hash would lead to the same entry.
    if (found->count == 1) {
        const auto at = storeIndexOf(found->first);
        if (at && store_[*at]->globalIDUtf8() == globalID) {
            return store_[*at];
        }
    }
    return findByReadingIds(globalID);
}

size_t MessageStore::idHash(QUtf8StringView globalID)
{
    // The hash uses the process-wide seed; the index is never stored, so hashes only need to agree
    // within one run.
    return qHash(QByteArrayView(globalID.data(), globalID.size()), QHashSeed::globalSeed());
}

// Several messages share the id, or its hash: the first in newest-first order wins.
MessagePtr MessageStore::findByReadingIds(QUtf8StringView globalID) const
{
    for (auto it = store_.rbegin(); it != store_.rend(); ++it) {
        if ((*it)->globalIDUtf8() == globalID) {
            return *it;
        }
    }
    return nullptr;
}

std::optional<qsizetype> MessageStore::indexWhere(const std::function<bool(const Message&)>& matches) const
{
    for (qsizetype i = 0; i < size(); ++i) {
        if (matches(*at(i))) {
            return i;
        }
    }
    return std::nullopt;
}

void MessageStore::insertByCreationTime(const MessagePtr& message)
{
    // Equal times go to the newest end: with times 10, 20, 30 (oldest first), a new 30 lands after
    // the 30 and a new 5 lands before the 10.
    if (store_.empty() || store_.back()->creationTime <= message->creationTime) {
        insertAt(0, message);
    } else if (store_.front()->creationTime >= message->creationTime) {
        insertAt(size(), message);
    } else {
        // A time in between, say 25, is first placed at the newest end, and the sort then moves it
        // between 20 and 30.
        insertAt(0, message);
        sortByCreationTime();
    }
}

void MessageStore::insertAt(qsizetype newestFirstIndex, const MessagePtr& message)
{
    const auto position = store_.size() - static_cast<std::size_t>(newestFirstIndex);
    store_.insert(store_.begin() + static_cast<std::ptrdiff_t>(position), message);
    indexAdd(message.get());
}

void MessageStore::sortByCreationTime()
{
    // Oldest first inside, so newest first outside. Usually one message is out of place.
    sortNearlySorted(store_.begin(), store_.end(),
        [](const MessagePtr& a, const MessagePtr& b) { return a->creationTime < b->creationTime; });
}

bool MessageStore::remove(const Message* message)
{
    const auto at = storeIndexOf(message);
    if (at) {
        eraseStoreIndex(*at);
    }
    return at.has_value();
}

void MessageStore::removeAt(qsizetype newestFirstIndex)
{
    eraseStoreIndex(store_.size() - 1 - static_cast<std::size_t>(newestFirstIndex));
}

void MessageStore::clear()
{
    store_.clear();
    byIdHash_.clear();
}

std::optional<std::size_t> MessageStore::storeIndexOf(const Message* message) const
{
    // Searched from the newest end, where almost every change happens.
    for (std::size_t i = store_.size(); i-- > 0;) {
        if (store_[i].get() == message) {
            return i;
        }
    }
    return std::nullopt;
}

void MessageStore::eraseStoreIndex(std::size_t storeIndex)
{
    // The copy keeps the message alive after the erase, because indexRemove still reads its
    // globalID.
    MessagePtr removed = store_[storeIndex];
    store_.erase(store_.begin() + static_cast<std::ptrdiff_t>(storeIndex));
    indexRemove(removed.get());
}

void MessageStore::indexAdd(Message* message)
{
    IdEntry& entry = byIdHash_[idHash(message->globalIDUtf8())];
    // The latest message added is named, but the name is only read while count is 1.
    entry.first = message;
    ++entry.count;
}

void MessageStore::indexRemove(Message* message)
{
    // The entry is found by the hash of the current id, so it matches the one indexAdd made only
    // while the message's globalID is unchanged.
    const size_t hash = idHash(message->globalIDUtf8());
    const auto found = byIdHash_.find(hash);
    if (found == byIdHash_.end()) {
        return;
    }
    if (--found->count <= 0) {
        byIdHash_.erase(found);
        return;
    }
    if (found->count == 1) {
        // The removed message has already left store_, so this scan finds the one message that
        // remains under this hash.
        for (const MessagePtr& held : store_) {
            if (idHash(held->globalIDUtf8()) == hash) {
                found->first = held.get();
                break;
            }
        }
    }
}

} // namespace vexora
