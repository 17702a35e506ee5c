#pragma once

#include "model/message.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vexora {

// The messages of one conversation, newest first to its readers, with an index by globalID.
class MessageStore {
public:
    [[nodiscard]] qsizetype size() const { return static_cast<qsizetype>(store_.size()); }
    [[nodiscard]] bool isEmpty() const { return store_.empty(); }
    [[nodiscard]] const MessagePtr& at(qsizetype newestFirstIndex) const;
    [[nodiscard]] QList<MessagePtr> newestFirst() const;
    // The first message with that id, newest first; null when none is held.
    [[nodiscard]] MessagePtr findByGlobalID(const QString& globalID) const;
    [[nodiscard]] MessagePtr findByGlobalID(QUtf8StringView globalID) const;
    // Newest-first index of the first message that matches.
    [[nodiscard]] std::optional<qsizetype> indexWhere(const std::function<bool(const Message&)>& matches) const;

    // Before the newest message of the same or an earlier time; after the oldest of the same or a
    // later one; anywhere else by a sort.
    void insertByCreationTime(const MessagePtr& message);
    void insertAt(qsizetype newestFirstIndex, const MessagePtr& message);
    void sortByCreationTime();
    // Removes that very object; false when it is not held.
    bool remove(const Message* message);
    void removeAt(qsizetype newestFirstIndex);
    void clear();

private:
    // The index by globalID, keyed by the id's hash so that it keeps no copy of the id: each entry
    // counts the held messages whose id has that hash and names one of them while the count is 1.
    // Ids that share a hash (of two ids, one chance in 2^64) share the entry; reading the ids
    // tells them apart.
    struct IdEntry {
        Message* first = nullptr; // valid while count is 1
        int count = 0;
    };

    [[nodiscard]] static size_t idHash(QUtf8StringView globalID);
    [[nodiscard]] MessagePtr findByReadingIds(QUtf8StringView globalID) const;
    [[nodiscard]] std::optional<std::size_t> storeIndexOf(const Message* message) const;
    void eraseStoreIndex(std::size_t storeIndex);
    void indexAdd(Message* message);
    void indexRemove(Message* message);

    // Oldest first inside, so the usual insertion at the newest end is cheap.
    std::vector<MessagePtr> store_;
    QHash<size_t, IdEntry> byIdHash_;
};

} // namespace vexora
