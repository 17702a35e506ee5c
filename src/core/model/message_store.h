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

    [[nodiscard]] std::optional<std::size_t> storeIndexOf(const Message* message) const;
    void eraseStoreIndex(std::size_t storeIndex);
    void indexAdd(Message* message);
    void indexRemove(Message* message);

    // Oldest first inside, so the usual insertion at the newest end is cheap.
    std::vector<MessagePtr> store_;
    QHash<IdKey, IdEntry> byGlobalId_;
};

} // namespace vexora
