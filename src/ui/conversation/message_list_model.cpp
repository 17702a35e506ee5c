/*
 * Presents one conversation's messages as list rows for a view, with each row's display decisions
 * exposed as roles. A stream signal from the conversation runs refresh(): it takes a fresh
 * snapshot of messages and fingerprints, applyStructuralChange() turns the difference into an
 * insert, a remove, an in-place swap or a reset, and announceChangedRows() redraws the rows that
 * stayed but changed. data() reads a MessageRowView built by decideMessageRow() and kept in a
 * small cache that every change signal of this model clears. Text layouts are cached separately by
 * text, side and widths, so they survive that clearing. setSearch() links the find bar's results
 * to updateMarks(), which redraws only the rows whose search marks changed.
 */
#include "conversation/message_list_model.h"

#include "conversation/detail_page_logic.h"
#include "rules/bubble_layout.h"
#include "rules/file_bubble.h"
#include "rules/file_kinds.h"
#include "rules/message_info_rules.h"
#include "rules/message_menu.h"
#include "rules/ticks.h"
#include "rules/time_texts.h"
#include "shell/color_schemes.h"
#include "util/auto_link.h"
#include <algorithm>
#include <utility>

namespace vexora {

namespace {

// Turns menu entries into a list of maps for QML, each map holding the entry's label and its
// action as an integer under "value".
QVariantList menuEntriesOf(const QList<MessageMenuEntry>& menu)
{
    QVariantList entries;
    for (const MessageMenuEntry& entry : menu) {
        entries.append(QVariantMap { { u"label"_qs, entry.label }, { u"value"_qs, static_cast<int>(entry.action) } });
    }
    return entries;
}

} // namespace

// shown_ is initialised from currentRows(), which reads conversation_; this works only because
// conversation_ is declared before shown_ in the class.
MessageListModel::MessageListModel(ConversationPtr conversation, QObject* parent)
    : QAbstractListModel(parent)
    , conversation_(std::move(conversation))
    , shown_(currentRows())
    , shownChatName_(conversation_->name)
{
    // Each stream signal from the conversation runs refresh(), so the rows follow every change of
    // its messages.
    connect(conversation_.get(), &Conversation::stream, this, &MessageListModel::refresh);
    // Connected before any view, so a view told of a change never reads a row decided before it.
    connect(this, &QAbstractItemModel::dataChanged, this, &MessageListModel::forgetDecidedRows);
    connect(this, &QAbstractItemModel::rowsInserted, this, &MessageListModel::forgetDecidedRows);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &MessageListModel::forgetDecidedRows);
    connect(this, &QAbstractItemModel::rowsMoved, this, &MessageListModel::forgetDecidedRows);
    connect(this, &QAbstractItemModel::modelReset, this, &MessageListModel::forgetDecidedRows);
    connect(this, &QAbstractItemModel::layoutChanged, this, &MessageListModel::forgetDecidedRows);
    // Rows carry the colours of the set in use: bubbles, names, ticks, cards.
    connect(&ColorSchemes::instance(), &ColorSchemes::changed, this, [this] {
        // The guard matters because index(-1) on an empty list would give an invalid range.
        if (rowCount() > 0) {
            emit dataChanged(index(0), index(rowCount() - 1));
        }
    });
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(shown_.messages.size());
}

MessagePtr MessageListModel::messageAt(int row) const
{
    // QList::value gives a null pointer for a row outside the list; decidedRow() and marksAt()
    // rely on that.
    return shown_.messages.value(row);
}

const MessageRowView* MessageListModel::decidedRow(int row) const
{
    // A row decided since the last change signal is read from the cache rather than built again.
    if (const MessageRowView* known = rows_.object(row)) {
        return known;
    }
    const MessagePtr message = messageAt(row);
    if (!message) {
        return nullptr;
    }
    // Every input of a decided row is here: bubble width, highlight, chat name and search marks.
    // Changing any of them must therefore emit dataChanged, which clears the cache, or views would
    // keep stale rows.
    const MessageRowContext context { bubbleTextWidth_, row == highlighted_, conversation_->name, marksAt(row) };
    // Hands decideMessageRow() the cached layouts, so rows with the same text, side and widths
    // share one shaping.
    const auto layout = [this](const QString& text, bool isReceived, qreal maxWidth, qreal room) {
        return textLayout(text, isReceived, maxWidth, room);
    };
    // The cache takes ownership. data() reads the returned pointer before any other row is
    // decided, so eviction cannot reach it first.
    auto* decided = new MessageRowView(decideMessageRow(*message, context, layout));
    rows_.insert(row, decided);
    return decided;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index, or a row outside the list, yields an empty value for every role.
    const MessageRowView* decided = index.isValid() ? decidedRow(index.row()) : nullptr;
    if (!decided) {
        return {};
    }
    const MessageRowView& row = *decided;
    switch (role) {
    case KindRole:
        return static_cast<int>(row.kind);
    case TextRole:
        return row.shownText;
    case LinkedTextRole:
        return row.linkedText;
    case TimeOnOwnLineRole:
        return row.timeOnOwnLine;
    case ShowsTileRole:
        return row.fileParts.showsTile;
    case ShowsTextRole:
        return row.fileParts.showsText;
    case TimeRowRole:
        return row.fileParts.timeRow;
    case TimeHiddenRole:
        return row.fileParts.timeHidden;
    case CardTextRole:
        return row.cardText;
    case TimeTextRole:
        return row.timeText;
    case PendingMarkRole:
        return static_cast<int>(row.pending);
    case TickRole:
        return static_cast<int>(row.tick);
    case IsReceivedRole:
        return row.isReceived;
    case IsFileRole:
        return row.isFile;
    case IsWithdrawnRole:
        return row.isWithdrawn;
    case ShowsYouRole:
        return row.showsYou;
    case SenderNameRole:
        return row.senderName;
    case SenderNicknameRole:
        return row.senderNickname;
    case HasQuoteRole:
        return row.hasQuote;
    case QuoteSenderRole:
        return row.quoteSender;
    case QuoteTextRole:
        return row.quoteText;
    case QuoteWidthRole:
        return row.quoteWidth;
    case IsBubbleRole:
        return row.isBubble;
    case IsCardRole:
        return row.isCard;
    case CardColorRole:
        return row.cardColor;
    case CardRadiusRole:
        return row.cardRadius;
    case CardStripColorRole:
        return row.cardStripColor;
    case TextColorRole:
        return row.textColor;
    case MarkedSenderNameRole:
        return row.markedSenderName;
    case MarkedSenderNicknameRole:
        return row.markedSenderNickname;
    case MarkedFileNameRole:
        return row.markedFileName;
    case HighlightedRole:
        return row.highlighted;
    case HoverActionsRole:
        return row.hoverActions;
    case GlobalIdRole:
        return row.globalId;
    case MenuEntriesRole:
        // The menu lists are converted on each read; only the MessageRowView itself is cached.
        return menuEntriesOf(row.menuEntries);
    case ReadyMenuEntriesRole:
        return menuEntriesOf(row.readyMenuEntries);
    case MenuEnabledRole:
        return row.menuEnabled;
    case PendingGlyphRole:
        return row.pendingGlyph;
    case PendingColorRole:
        return row.pendingColor;
    case TickGlyphRole:
        return row.tickGlyph;
    case TickColorRole:
        return row.tickColor;
    case SenderColorRole:
        return row.senderColor;
    case QuoteSenderColorRole:
        return row.quoteSenderColor;
    case BubbleColorRole:
        return row.bubbleColor;
    case BubbleMinWidthRole:
        return row.bubbleMinWidth;
    case TextWidthRole:
        return row.textWidth;
    case TimeAtLeftRole:
        return row.timeAtLeft;
    case AccessibleTextRole:
        return row.accessibleText;
    default:
        return {};
    }
}

// These are the property names that QML delegates read. The order differs from the enum, but each
// role is listed exactly once.
QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {
        { KindRole, "kind" },
        { TextRole, "shownText" },
        { LinkedTextRole, "linkedText" },
        { TimeOnOwnLineRole, "timeOnOwnLine" },
        { TimeTextRole, "timeText" },
        { CardTextRole, "cardText" },
        { PendingMarkRole, "pendingMark" },
        { TickRole, "tick" },
        { IsReceivedRole, "isReceived" },
        { IsFileRole, "isFile" },
        { IsWithdrawnRole, "isWithdrawn" },
        { ShowsYouRole, "showsYou" },
        { SenderNameRole, "senderName" },
        { SenderNicknameRole, "senderNickname" },
        { HasQuoteRole, "hasQuote" },
        { QuoteSenderRole, "quoteSender" },
        { QuoteTextRole, "quoteText" },
        { QuoteWidthRole, "quoteWidth" },
        { CardColorRole, "cardColor" },
        { HighlightedRole, "highlighted" },
        { HoverActionsRole, "hoverActions" },
        { GlobalIdRole, "globalId" },
        { ShowsTileRole, "showsTile" },
        { ShowsTextRole, "showsText" },
        { TimeRowRole, "timeRow" },
        { TimeHiddenRole, "timeHidden" },
        { MenuEntriesRole, "menuEntries" },
        { ReadyMenuEntriesRole, "readyMenuEntries" },
        { MenuEnabledRole, "menuEnabled" },
        { PendingGlyphRole, "pendingGlyph" },
        { PendingColorRole, "pendingColor" },
        { TickGlyphRole, "tickGlyph" },
        { TickColorRole, "tickColor" },
        { SenderColorRole, "senderColor" },
        { QuoteSenderColorRole, "quoteSenderColor" },
        { BubbleColorRole, "bubbleColor" },
        { BubbleMinWidthRole, "bubbleMinWidth" },
        { TextWidthRole, "textWidth" },
        { TimeAtLeftRole, "timeAtLeft" },
        { AccessibleTextRole, "accessibleText" },
        { IsBubbleRole, "isBubble" },
        { IsCardRole, "isCard" },
        { CardRadiusRole, "cardRadius" },
        { CardStripColorRole, "cardStripColor" },
        { TextColorRole, "textColor" },
        { MarkedSenderNameRole, "markedSenderName" },
        { MarkedSenderNicknameRole, "markedSenderNickname" },
        { MarkedFileNameRole, "markedFileName" },
    };
}

// All four inputs form the key. Two rows showing "ok" on the same side, with the same maxWidth and
// room, get one shared layout.
TextTimeLayout MessageListModel::textLayout(const QString& text, bool isReceived, qreal maxWidth, qreal room) const
{
    LayoutKey key { text, isReceived, maxWidth, room };
    if (const TextTimeLayout* known = layouts_.object(key)) {
        return *known;
    }
    const TextTimeLayout layout = layoutTextWithTime(text, isReceived, bubbleTextFont(), maxWidth, room);
    // The cache owns a heap copy, and the caller gets its own value.
    layouts_.insert(std::move(key), new TextTimeLayout(layout));
    return layout;
}

void MessageListModel::setBubbleTextWidth(qreal width)
{
    // An unchanged width returns early, so repeated bindings redraw nothing.
    if (qFuzzyCompare(width, bubbleTextWidth_)) {
        return;
    }
    bubbleTextWidth_ = width;
    emit bubbleTextWidthChanged();
    if (!shown_.messages.isEmpty()) {
        // A new width changes the layout of every row, so all rows are redrawn; that dataChanged
        // also clears the decided rows.
        emit dataChanged(index(0), index(rowCount() - 1));
    }
}

void MessageListModel::setWindowWidth(qreal width)
{
    if (qFuzzyCompare(width, windowWidth_)) {
        return;
    }
    windowWidth_ = width;
    emit windowWidthChanged();
    // The bubble text width follows from the window width, and setBubbleTextWidth() ignores a
    // result equal to the current one.
    setBubbleTextWidth(bubbleTextWidthFor(width));
}

void MessageListModel::setHighlightedIndex(int row)
{
    if (row == highlighted_) {
        return;
    }
    // The old row keeps its value so both rows can be redrawn. Moving from 3 to 5 emits for row 3
    // and row 5 with HighlightedRole and BubbleColorRole; -1 or a row past the end is skipped.
    const int previous = std::exchange(highlighted_, row);
    for (const int changed : { previous, row }) {
        if (changed >= 0 && changed < rowCount()) {
            emit dataChanged(index(changed), index(changed), { HighlightedRole, BubbleColorRole });
        }
    }
    emit highlightedIndexChanged();
}

void MessageListModel::setSearch(ConversationSearch* search)
{
    if (search_ == search) {
        return;
    }
    if (search_) {
        // Drops every connection from the old search to this model, so its later results no longer
        // move the marks.
        disconnect(search_, nullptr, this, nullptr);
    }
    search_ = search;
    if (search_) {
        // search_ is a QPointer, so a deleted search reads as null here and in every other use.
        connect(search_, &ConversationSearch::resultsChanged, this, &MessageListModel::updateMarks);
    }
    // Runs even when the search becomes null, so rows marked before lose their marks.
    updateMarks();
}

SearchMarks MessageListModel::marksAt(int row) const
{
    // Results are looked up by row; comparing the message pointer catches a row that has since
    // moved to another message.
    const MessageHit* hit = search_ ? search_->hitAt(row) : nullptr;
    if (hit == nullptr || hit->message != messageAt(row)) {
        return {}; // no hit, or the search has not caught up with a change of the rows yet
    }
    const Message& message = *hit->message;
    // File messages are searched in their caption, other messages in their text; the file-name
    // marks start empty.
    SearchMarks marks { search_->rangesAt(row, message.isFile ? SearchField::Caption : SearchField::Text),
        search_->rangesAt(row, SearchField::SenderName), {} };
    // The tile shows the name cleaned and cut: the marks are looked for in what it shows.
    if (hit->fields.testFlag(SearchField::FileName)) {
        marks.fileName
            = findMatches(displayFileName(message.fileData->fileName, shownNameLength), search_->foldedQuery());
    }
    return marks;
}

QList<int> MessageListModel::rowsWithHits() const
{
    QList<int> rows;
    if (!search_) {
        return rows;
    }
    for (const MessageHit& hit : search_->results()) {
        // A hit's position is taken as a row and kept only while that row still shows the same
        // message.
        const auto row = static_cast<int>(hit.position);
        if (messageAt(row) == hit.message) {
            rows.append(row);
        }
    }
    return rows;
}

// Rows marked before and rows marked now are drawn again, in runs of neighbouring rows; moving
// from one result to the next changes no mark and redraws nothing.
void MessageListModel::updateMarks()
{
    QList<int> rows = rowsWithHits();
    const QString query = search_ ? search_->query() : QString();
    // The same rows and query would draw the same marks, so there is nothing to redraw.
    if (rows == markedRows_ && query == markedQuery_) {
        return;
    }
    // Both rows that lose marks and rows that gain them need redrawing.
    QList<int> changed = markedRows_ + rows;
    markedRows_ = std::move(rows);
    markedQuery_ = query;
    // Sorting and de-duplicating, then cutting at rowCount() with lower_bound on the sorted list,
    // keeps only rows that exist. For example, old [2,3], new [3,4,9] and 8 rows give [2,3,4].
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    changed.erase(std::lower_bound(changed.begin(), changed.end(), rowCount()), changed.end());
    const QList<int> roles { LinkedTextRole, MarkedSenderNameRole, MarkedSenderNicknameRole, MarkedFileNameRole };
    // Each run of consecutive rows becomes one dataChanged; [2,3,4,7] emits 2–4 and 7–7.
    for (qsizetype i = 0; i < changed.size();) {
        qsizetype end = i + 1;
        while (end < changed.size() && changed[end] == changed[end - 1] + 1) {
            ++end;
        }
        emit dataChanged(index(changed[i]), index(changed[end - 1]), roles);
        i = end;
    }
}

int MessageListModel::rowOf(const QString& globalId) const
{
    // A linear scan, comparing each message against the id through hasGlobalID().
    const auto found = std::find_if(shown_.messages.cbegin(), shown_.messages.cend(),
        [&globalId](const MessagePtr& message) { return message->hasGlobalID(globalId); });
    return found == shown_.messages.cend() ? -1 : static_cast<int>(found - shown_.messages.cbegin());
}

namespace {

// A row stays where it shows the same message, or a new one under the same id.
bool sameRow(const MessagePtr& a, const MessagePtr& b)
{
    return a == b || a->globalIDUtf8() == b->globalIDUtf8();
}

} // namespace

MessageListModel::Rows MessageListModel::currentRows() const
{
    Rows rows;
    // The snapshot keeps the conversation's order; each fingerprint lets a later refresh notice a
    // changed message that kept its place.
    const qsizetype count = conversation_->messageCount();
    rows.messages.reserve(count);
    rows.fingerprints.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const MessagePtr& message = conversation_->messageAt(i);
        rows.messages.append(message);
        rows.fingerprints.append(messageRowFingerprint(*message));
    }
    return rows;
}

// Rows that came or went are announced by the structural change; of the rows that stayed, only
// those whose message changed are drawn again (a new message in a long chat redraws nothing else).
void MessageListModel::refresh()
{
    // A copy is needed because applyStructuralChange() overwrites shown_.
    const Rows before = shown_;
    const std::optional<RowAlignment> alignment = applyStructuralChange(currentRows());
    // No alignment means the model was reset, and views then re-read every row anyway.
    if (alignment) {
        announceChangedRows(before, *alignment);
    }
}

int MessageListModel::RowAlignment::oldRowOf(int row) const
{
    // Example: insertedFrom 0 and inserted 2 map row 1 to -1 and row 5 to old row 3.
    if (row >= insertedFrom && row < insertedFrom + inserted) {
        return -1;
    }
    int old = row >= insertedFrom + inserted ? row - inserted : row;
    // Rows at or past the removed one shift down by one; with removedAt 2, row 2 now shows old row
    // 3.
    if (removedAt >= 0 && old >= removedAt) {
        ++old;
    }
    return old;
}

void MessageListModel::announceChangedRows(const Rows& before, const RowAlignment& alignment)
{
    // A renamed chat changes every row decided with the old name, so every row that stayed counts
    // as changed.
    const bool allChanged = std::exchange(shownChatName_, conversation_->name) != conversation_->name;
    const auto changed = [&](int row) {
        const int old = alignment.oldRowOf(row);
        // New rows were already announced by the insert. A stayed row is redrawn when its
        // fingerprint differs or it holds a new object under its old id.
        return old >= 0
            && (allChanged || before.fingerprints.at(old) != shown_.fingerprints.at(row)
                || before.messages.at(old) != shown_.messages.at(row));
    };
    for (int row = 0; row < rowCount();) {
        if (!changed(row)) {
            ++row;
            continue;
        }
        int end = row + 1;
        while (end < rowCount() && changed(end)) {
            ++end;
        }
        emit dataChanged(index(row), index(end - 1));
        row = end;
    }
}

// Newer messages arrive at the front, older ones at the back, a divider or a message leaves
// alone: each moves only its rows, so the list keeps its place and its built rows. Anything else
// resets the rows. Empty when the model had to reset (the rows are new, nothing else to tell).
std::optional<MessageListModel::RowAlignment> MessageListModel::applyStructuralChange(Rows rows)
{
    const QList<MessagePtr>& messages = rows.messages;
    const QList<MessagePtr>& shownMessages = shown_.messages;
    const auto shown = static_cast<int>(shownMessages.size());
    const auto now = static_cast<int>(messages.size());
    const auto sameRun = [](const QList<MessagePtr>& a, int from, const QList<MessagePtr>& b, int bFrom, int count) {
        return std::equal(a.cbegin() + from, a.cbegin() + from + count, b.cbegin() + bFrom, &sameRow);
    };
    RowAlignment alignment;
    // Front insert: the last `shown` new rows match all the old ones. With 3 rows shown and 5 now,
    // new rows 2–4 must match old rows 0–2, and rows 0–1 are inserted. An empty list matches here
    // first, so its first rows go in at the front.
    if (now > shown && sameRun(messages, now - shown, shownMessages, 0, shown)) {
        alignment.inserted = now - shown;
        beginInsertRows({}, 0, now - shown - 1);
        // Qt requires shown_ to change between the begin and end calls so that views read the new
        // rows after the insert.
        shown_ = std::move(rows);
        endInsertRows();
    } else if (now > shown && sameRun(messages, 0, shownMessages, 0, shown)) {
        // Back insert: the first `shown` rows are unchanged, and the new ones start at row
        // `shown`.
        alignment = { shown, now - shown };
        beginInsertRows({}, shown, now - 1);
        shown_ = std::move(rows);
        endInsertRows();
    } else if (now == shown - 1) {
        // The first position where the lists differ is the removed row. For old [A,B,C] and new
        // [A,C], that is 1; with no difference, the last row went.
        const int removed
            = static_cast<int>(std::mismatch(messages.cbegin(), messages.cend(), shownMessages.cbegin(), &sameRow).first
                - messages.cbegin());
        // The rows after the gap must line up one place lower; anything else is more than a single
        // removal.
        if (!sameRun(messages, removed, shownMessages, removed + 1, now - removed)) {
            resetTo(std::move(rows));
            return std::nullopt;
        }
        alignment.removedAt = removed;
        beginRemoveRows({}, removed, removed);
        shown_ = std::move(rows);
        endRemoveRows();
    } else if (now != shown || !sameRun(messages, 0, shownMessages, 0, now)) {
        resetTo(std::move(rows));
        return std::nullopt;
    } else {
        // The default alignment maps each row to itself, so announceChangedRows() then compares
        // each row with its old self.
        shown_ = std::move(rows); // the same rows; one may hold a new object under its old id
    }
    return alignment;
}

void MessageListModel::resetTo(Rows rows)
{
    beginResetModel();
    // The new name is recorded so the next refresh does not treat every row as renamed.
    shownChatName_ = conversation_->name;
    shown_ = std::move(rows);
    endResetModel();
}

} // namespace vexora
