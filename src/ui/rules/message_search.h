#pragma once

#include "model/message.h"
#include "util/heap_optional.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

namespace vexora {

// Searching the messages of one conversation. A query matches regardless of case and accents
// ("cafe" finds "Café"): both sides are folded (canonical decomposition, combining marks dropped,
// case folded) before they are compared, and a match never splits a grapheme cluster, so "👍"
// does not find the thumb inside "👍🏽".

// The text as it is compared. Returns the same (shared) string when folding changes nothing.
[[nodiscard]] QString foldForSearch(const QString& text);

// A matched part of a text, in UTF-16 units of the original text.
struct MatchRange {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const MatchRange&, const MatchRange&) = default;
};

// Every match of an already folded query in `text`, first to last, not overlapping.
[[nodiscard]] QList<MatchRange> findMatches(const QString& text, const QString& foldedQuery);

// The parts of a message a query is looked for in.
enum class SearchField : quint8 { Text = 1, FileName = 2, Caption = 4, SenderName = 8 };
Q_DECLARE_FLAGS(SearchFields, SearchField)
Q_DECLARE_OPERATORS_FOR_FLAGS(SearchFields)

// A message that holds the query, and in which of its parts.
struct MessageHit {
    MessagePtr message;
    // Where the message stood in the list the index was built from (its row, newest first).
    qsizetype position = 0;
    SearchFields fields;
};

// The searchable parts of a message: the text of a text message, a file's name and caption, and the sender's
// name of a message received in a group. Status lines and the unread marker have none.
[[nodiscard]] QString searchFieldText(const Message& message, SearchField field);

// The held messages of a conversation with their parts folded once, so that each keystroke only
// compares. Folded parts share the original string when folding changes nothing, a group's sender
// names are folded once per name, and a reset keeps the folded texts of the messages it still holds.
// Hits name their parts only: the ranges of one part follow from `findMatches`, when it is drawn.
class MessageSearchIndex {
public:
    // The messages newest first, as the conversation holds them.
    void reset(const QList<MessagePtr>& newestFirst);
    void clear();
    // The same reset a slice at a time, so that a long conversation never holds up a frame:
    // `resetSome` goes through the next `count` messages and, after the last one, puts the new
    // list in place (and returns true). Until then searches see the list before.
    void beginReset(QList<MessagePtr> newestFirst);
    bool resetSome(qsizetype count);
    [[nodiscard]] qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }

    // The hits among the entries [from, to), newest first; empty for a query that folds to nothing.
    // Searching in slices lets a caller spread a long search over several turns of its loop.
    [[nodiscard]] QList<MessageHit> search(const QString& foldedQuery, qsizetype from, qsizetype to) const;
    [[nodiscard]] QList<MessageHit> search(const QString& query) const;

private:
    struct FileParts {
        QString sourceName; // shared with the message: tells whether `fileName` is still its fold
        QString sourceCaption;
        QString fileName;
        QString caption;
    };
    struct Entry {
        MessagePtr message;
        QByteArray sourceText; // the message's UTF-8 text, shared with it: tells whether `text` is still its fold
        QString text;
        QString senderName;
        HeapOptional<FileParts> file; // most messages carry no file
    };
    [[nodiscard]] static SearchFields fieldsHolding(const Entry& entry, const QString& foldedQuery);
    [[nodiscard]] QString foldedName(const QString& name);
    [[nodiscard]] static FileParts fileParts(const Message& message, const Entry* before);

    std::vector<Entry> entries_;
    QHash<const Message*, qsizetype> positions_;
    QList<MessagePtr> pending_;
    std::vector<Entry> building_;
    QHash<const Message*, qsizetype> buildingPositions_;
    QHash<QString, QString> foldedNames_;
};

} // namespace vexora
