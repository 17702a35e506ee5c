/*
 * Folds text so case and accents don't matter, maps matches in a folded text back to whole
 * grapheme clusters of the original, and keeps a per-conversation index of folded message parts.
 * `reset`, or `beginReset` followed by repeated `resetSome`, builds one entry per message from a
 * newest-first list. Each entry reuses the folds of a message the live index already held (found
 * by pointer in `positions_`) when its source string is shared or equal. `search` walks the
 * entries, and `fieldsHolding` asks `holds` about each part. `holds` trusts the folded copy when a
 * match is bounded by ASCII and otherwise reruns `findMatches` on the original part. Until
 * `resetSome` returns true, `entries_` and `positions_` still describe the previous list.
 */
#include "rules/message_search.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vexora {

namespace {

// An empty text counts as ASCII, since `all_of` over nothing is true.
bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Only A to Z count here. When there are none, `foldForSearch` can hand back the input unchanged
// instead of lowering a copy.
bool hasAsciiUpper(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
}

// Canonical decomposition splits a precomposed letter into its base and its combining marks, and
// the loop then drops the nonspacing marks. For example "é" becomes "e" plus U+0301, which leaves
// "e".
QString foldNonAscii(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        // A surrogate pair is judged by its full code point and is kept or dropped as a pair. A
        // lone surrogate falls through to the single-unit branch below.
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            if (QChar::category(code) != QChar::Mark_NonSpacing) {
                kept.append(c).append(decomposed.at(i + 1));
            }
            ++i;
        } else if (c.category() != QChar::Mark_NonSpacing) {
            kept.append(c);
        }
    }
    // Case folding runs after the marks are gone, so it sees only base characters.
    return kept.toCaseFolded();
}

// Where a grapheme cluster starts, in the folded text and in the original.
struct ClusterStart {
    qsizetype folded = 0;
    qsizetype original = 0;
};

// The text folded cluster by cluster, with each cluster's start in both texts (and one past the end).
struct FoldedClusters {
    QString folded;
    std::vector<ClusterStart> starts;
};

// Each cluster is folded on its own so that the start of every cluster is known in both texts. For
// example, "Café!" with a precomposed é gives "cafe!" and starts (0,0) (1,1) (2,2) (3,3) (4,4),
// plus the closing (5,5). The closing entry lets a match that ends at the very end map back.
FoldedClusters foldByCluster(const QString& text)
{
    FoldedClusters result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        result.starts.push_back({ result.folded.size(), start });
        result.folded += foldForSearch(text.mid(start, end - start));
        start = end;
    }
    result.starts.push_back({ result.folded.size(), text.size() });
    return result;
}

// The original offset of a cluster boundary at `folded`, or -1 inside a cluster. Clusters that
// fold to nothing share their offset with the next one: a match starts after them and ends before.
qsizetype originalAt(const std::vector<ClusterStart>& starts, qsizetype folded, bool forStart)
{
    // `starts` is sorted by folded offset because folds only append. A `lower_bound` therefore
    // finds the first cluster at that offset, and an offset that no cluster begins at yields -1.
    const auto byFolded = [](const ClusterStart& s, qsizetype f) { return s.folded < f; };
    auto it = std::lower_bound(starts.begin(), starts.end(), folded, byFolded);
    if (it == starts.end() || it->folded != folded) {
        return -1;
    }
    // Several entries share one folded offset when clusters fold to nothing. A start moves to the
    // last of them and an end keeps the first. For example, with (2,2) and (2,3), a start at 2
    // maps to 3 and an end at 2 maps to 2.
    if (forStart) {
        while (std::next(it) != starts.end() && std::next(it)->folded == folded) {
            ++it;
        }
    }
    return it->original;
}

// In ASCII text every character is a cluster but for a CR LF pair, and folding keeps the offsets.
QList<MatchRange> findAsciiMatches(const QString& text, const QString& foldedQuery)
{
    QList<MatchRange> ranges;
    // CR LF is a single cluster, so a match may neither start nor end between the two characters.
    const auto splitsPair = [&text](qsizetype at) {
        return at > 0 && at < text.size() && text.at(at - 1) == u'\r' && text.at(at) == u'\n';
    };
    // The folded query is lower case, and case-insensitive search on ASCII keeps the offsets of
    // the original text.
    for (qsizetype at = text.indexOf(foldedQuery, 0, Qt::CaseInsensitive); at != -1;) {
        const qsizetype end = at + foldedQuery.size();
        if (splitsPair(at) || splitsPair(end)) {
            // A rejected match resumes one unit later, so an overlapping occurrence can still be
            // found. For example, "\n" in "\r\n\n" is rejected at 1 and found at 2.
            at = text.indexOf(foldedQuery, at + 1, Qt::CaseInsensitive);
            continue;
        }
        ranges.append({ at, foldedQuery.size() });
        // An accepted match resumes at its end, which keeps matches from overlapping.
        at = text.indexOf(foldedQuery, end, Qt::CaseInsensitive);
    }
    return ranges;
}

} // namespace

// Returning the input itself keeps it shared. That lets `sameText` recognise an unchanged text
// without comparing its characters.
QString foldForSearch(const QString& text)
{
    if (isAscii(text)) {
        return hasAsciiUpper(text) ? text.toLower() : text;
    }
    return foldNonAscii(text);
}

QList<MatchRange> findMatches(const QString& text, const QString& foldedQuery)
{
    QList<MatchRange> ranges;
    // An empty query would match at every offset, so it finds nothing instead.
    if (foldedQuery.isEmpty()) {
        return ranges;
    }
    // A non-ASCII query on ASCII text still takes the cluster path below.
    if (isAscii(text) && isAscii(foldedQuery)) {
        return findAsciiMatches(text, foldedQuery);
    }
    const FoldedClusters clusters = foldByCluster(text);
    qsizetype from = 0;
    for (qsizetype at = clusters.folded.indexOf(foldedQuery, from); at != -1;
         at = clusters.folded.indexOf(foldedQuery, from)) {
        const qsizetype start = originalAt(clusters.starts, at, true);
        const qsizetype end = originalAt(clusters.starts, at + foldedQuery.size(), false);
        if (start == -1 || end == -1) {
            // A match that cuts a cluster is skipped by one unit, not by its whole length, so a
            // later occurrence that overlaps it and does align can still be found.
            from = at + 1;
            continue;
        }
        ranges.append({ start, end - start });
        // A match that maps back cleanly resumes after its folded length.
        from = at + foldedQuery.size();
    }
    return ranges;
}

namespace {

// The text searched, as the message holds it (shared with it, which tells a change at a glance);
// a file's bubble shows its caption, not the text.
QByteArray searchedTextSource(const Message& message)
{
    // File messages, status lines and the unread marker yield an empty array. Every other message
    // yields its UTF-8 bytes as held, so `resetSome` can compare them by sharing.
    const bool shown = !message.isStatus && message.type != Message::UnreadMarkerType && !message.isFile;
    return shown ? message.textUtf8() : QByteArray();
}

} // namespace

QString searchFieldText(const Message& message, SearchField field)
{
    // Status lines and the marker answer every field with an empty string. An empty part never
    // holds a query, because the search returns nothing for an empty query first.
    if (message.isStatus || message.type == Message::UnreadMarkerType) {
        return {};
    }
    switch (field) {
    case SearchField::Text:
        return readUtf8(searchedTextSource(message));
    case SearchField::FileName:
        return message.fileData ? message.fileData->fileName : QString();
    case SearchField::Caption:
        return message.fileData ? message.fileData->caption.value_or(QString()) : QString();
    case SearchField::SenderName:
        // Sent messages and messages outside a group have no searchable sender.
        return message.isGroupMessage && message.isReceived ? message.senderName() : QString();
    }
    // This is reached only by a value outside the enum's cases.
    return {};
}

namespace {

template <typename Text> bool sameText(const Text& before, const Text& now)
{
    // The sharing test is cheap and settles most unchanged texts. Equality catches equal contents
    // held in separate buffers. It works for both `QString` and `QByteArray`.
    return before.isSharedWith(now) || before == now;
}

// The fold of `now`, taken from `foldedBefore` when the text has not changed.
QString keptOrFolded(const QString& before, const QString& foldedBefore, const QString& now)
{
    return sameText(before, now) ? foldedBefore : foldForSearch(now);
}

} // namespace

void MessageSearchIndex::clear()
{
    // `foldedNames_` is emptied only here. A reset keeps the name folds it has cached.
    entries_.clear();
    positions_.clear();
    foldedNames_.clear();
    // This also drops any reset in progress.
    beginReset({});
}

void MessageSearchIndex::reset(const QList<MessagePtr>& newestFirst)
{
    // With a count of the whole list, the one `resetSome` call completes the reset.
    beginReset(newestFirst);
    resetSome(newestFirst.size());
}

void MessageSearchIndex::beginReset(QList<MessagePtr> newestFirst)
{
    // A reset already under way is abandoned. `entries_` is left alone, so searches keep seeing
    // the last finished list.
    pending_ = std::move(newestFirst);
    building_.clear();
    building_.reserve(static_cast<size_t>(pending_.size()));
    buildingPositions_.clear();
    buildingPositions_.reserve(pending_.size());
}

bool MessageSearchIndex::resetSome(qsizetype count)
{
    // This continues from the number of entries built so far. For example, with 250 messages and a
    // count of 100, three calls return false, false and then true, after 100, 200 and 250 entries.
    // An empty list finishes at once and installs an empty index.
    const qsizetype end = std::min(pending_.size(), static_cast<qsizetype>(building_.size()) + count);
    for (auto i = static_cast<qsizetype>(building_.size()); i < end; ++i) {
        const MessagePtr& message = pending_.at(i);
        const QByteArray source = searchedTextSource(*message);
        // The old entry is found through the live `positions_`. `before` points into `entries_`,
        // which stays in place until the swap below.
        const auto held = positions_.constFind(message.get());
        const Entry* before = held == positions_.cend() ? nullptr : &entries_[static_cast<size_t>(*held)];
        buildingPositions_.insert(message.get(), i);
        // The text fold is reused when its UTF-8 source is unchanged. The sender's fold comes from
        // the per-name cache, and the file parts start out absent.
        Entry entry { message, source,
            before && sameText(before->sourceText, source) ? before->text : foldForSearch(readUtf8(source)),
            foldedName(searchFieldText(*message, SearchField::SenderName)), std::nullopt };
        // Only file messages pay for the heap-held file parts.
        if (message->fileData) {
            entry.file = fileParts(*message, before);
        }
        building_.push_back(std::move(entry));
    }
    // The index is not finished yet, so searches still run on the previous `entries_`.
    if (end < pending_.size()) {
        return false;
    }
    // `exchange` also leaves the building containers empty for the next reset.
    entries_ = std::exchange(building_, {});
    positions_ = std::exchange(buildingPositions_, {});
    pending_.clear();
    return true;
}

MessageSearchIndex::FileParts MessageSearchIndex::fileParts(const Message& message, const Entry* before)
{
    const QString name = searchFieldText(message, SearchField::FileName);
    const QString caption = searchFieldText(message, SearchField::Caption);
    // Without an earlier entry that had file parts, both name and caption are folded afresh.
    // Otherwise each fold is kept on its own when its source is unchanged.
    if (before == nullptr || !before->file) {
        return { name, caption, foldForSearch(name), foldForSearch(caption) };
    }
    const FileParts& held = *before->file;
    return { name, caption, keptOrFolded(held.sourceName, held.fileName, name),
        keptOrFolded(held.sourceCaption, held.caption, caption) };
}

QString MessageSearchIndex::foldedName(const QString& name)
{
    // Each distinct name is folded once. The empty name of every non-group message shares a single
    // cache entry.
    auto folded = foldedNames_.constFind(name);
    if (folded == foldedNames_.cend()) {
        folded = foldedNames_.insert(name, foldForSearch(name));
    }
    return *folded;
}

QList<MessageHit> MessageSearchIndex::search(const QString& query) const
{
    // The raw query is folded here. The slice overload expects a query that is already folded.
    return search(foldForSearch(query), 0, size());
}

QList<MessageHit> MessageSearchIndex::search(const QString& foldedQuery, qsizetype from, qsizetype to) const
{
    QList<MessageHit> hits;
    if (foldedQuery.isEmpty()) {
        return hits;
    }
    // The range is clamped to [0, size()), so a `from` at or past `to` yields no hits. `i` is
    // recorded as the hit's position in the newest-first list.
    to = std::min(to, size());
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to; ++i) {
        const Entry& entry = entries_[static_cast<size_t>(i)];
        const SearchFields fields = fieldsHolding(entry, foldedQuery);
        if (fields) {
            hits.append({ entry.message, i, fields });
        }
    }
    return hits;
}

namespace {

// Whether `at` in a folded text is surely a cluster boundary of the original: between two ASCII
// characters other than CR LF (marks dropped by folding belong to the cluster before them).
bool surelyBoundary(const QString& folded, qsizetype at)
{
    // The ends of a text are always cluster boundaries.
    if (at == 0 || at == folded.size()) {
        return true;
    }
    const char16_t before = folded.at(at - 1).unicode();
    const char16_t after = folded.at(at).unicode();
    // A dropped mark joins the cluster before it. So two ASCII neighbours in the folded text also
    // meet at a boundary in the original.
    return before < 0x80 && after < 0x80 && !(before == u'\r' && after == u'\n');
}

// Whether the part holds the query. The folded copy decides at once when a match sits between
// ASCII characters; any other match is checked cluster by cluster on the original.
bool holds(const QString& folded, const QString& foldedQuery, const Message& message, SearchField field)
{
    // Only the first occurrence gets the fast check. For example, "caf" in folded "cafe" ends
    // between 'f' and 'e' and is accepted at once; a match next to non-ASCII text goes to
    // `findMatches`, which tries every occurrence.
    const qsizetype at = folded.indexOf(foldedQuery);
    if (at == -1) {
        return false;
    }
    if (surelyBoundary(folded, at) && surelyBoundary(folded, at + foldedQuery.size())) {
        return true;
    }
    return !findMatches(searchFieldText(message, field), foldedQuery).isEmpty();
}

} // namespace

SearchFields MessageSearchIndex::fieldsHolding(const Entry& entry, const QString& foldedQuery)
{
    const Message& message = *entry.message;
    SearchFields fields;
    // Text and sender are checked for every entry. Their parts are empty for file messages and for
    // messages outside a group, so they never match there.
    fields.setFlag(SearchField::Text, holds(entry.text, foldedQuery, message, SearchField::Text));
    fields.setFlag(SearchField::SenderName, holds(entry.senderName, foldedQuery, message, SearchField::SenderName));
    // Name and caption are looked at only for entries that carry file parts.
    if (entry.file) {
        fields.setFlag(SearchField::FileName, holds(entry.file->fileName, foldedQuery, message, SearchField::FileName));
        fields.setFlag(SearchField::Caption, holds(entry.file->caption, foldedQuery, message, SearchField::Caption));
    }
    return fields;
}

} // namespace vexora
