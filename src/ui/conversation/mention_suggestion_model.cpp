/*
 * Offers @-mention suggestions while typing in a group conversation's composer. The screen reports
 * each text and caret change through suggestionListerner, which finds the mention word at the
 * caret and refilters the participants through MentionCandidates. keyPressed lets the open list
 * take the arrow keys, Enter, Tab and Escape before the composer does. rows_ holds ascending
 * indexes into participants_, and filter changes reach the view as row removals and insertions,
 * not resets. Choosing a row emits mentionInserted with an edit for the composer to apply.
 */
#include "conversation/mention_suggestion_model.h"

#include "rules/info_panel_rules.h"
#include "rules/palette.h"
#include "session/master_controller.h"
#include "session/request_maker.h"
#include "shell/color_schemes.h"

#include <algorithm>

namespace vexora {

namespace {

// Caps the suggestion box's height.
constexpr qreal maxBoxHeight = 300;
// Window width kept free of the box: a 1000-wide window allows a box at most 650 wide.
constexpr qreal windowWidthNotForTheBox = 350;

} // namespace

// Up and Down move the highlight, Return, Enter and Tab choose, and Escape closes; every other key
// goes on to the composer.
MentionKey mentionKeyAction(int key, Qt::KeyboardModifiers modifiers)
{
    const bool shiftOrAlt = modifiers.testFlag(Qt::ShiftModifier) || modifiers.testFlag(Qt::AltModifier);
    switch (key) {
    case Qt::Key_Up:
        return MentionKey::Previous;
    case Qt::Key_Down:
        return MentionKey::Next;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        // Shift+Enter and Alt+Enter still break the line.
        return shiftOrAlt ? MentionKey::PassOn : MentionKey::Choose;
    case Qt::Key_Escape:
        return MentionKey::Close;
    default:
        return MentionKey::PassOn;
    }
}

int caretBaseOffset(int cursorPosition, int selectionStart, int selectionEnd)
{
    // With no selection the cursor is the caret. With a selection, the other end from the cursor
    // is used: cursor 8 in selection 3..8 gives 3, cursor 3 gives 8.
    if (selectionStart == selectionEnd) {
        return cursorPosition;
    }
    return cursorPosition == selectionEnd ? selectionStart : selectionEnd;
}

qreal suggestionBoxHeight(qreal contentHeight)
{
    // Example: content of 120 gives 120, 450 gives 300, and a negative height gives 0.
    return std::clamp(contentHeight, 0.0, maxBoxHeight);
}

qreal suggestionBoxWidth(qreal windowWidth, qreal rowWidth)
{
    // Example: a window of 800 and a row of 500 give min(500, 450) = 450; a window narrower than
    // 350 gives 0.
    return std::max(0.0, std::min(rowWidth, windowWidth - windowWidthNotForTheBox));
}

MentionSuggestionModel::MentionSuggestionModel(QObject* parent)
    : QAbstractListModel(parent)
{
    // The group's details arrive on the list's stream; the open list fills in from them.
    connect(&Conversation::registry(), &ConversationRegistry::convStream, this, [this] {
        // readParticipants leaves the rows alone when the list is unchanged; refilter then updates
        // what the open list shows.
        readParticipants();
        refilter();
    });
    // A scheme change alters every row's background colour, so all rows are reported changed.
    connect(&ColorSchemes::instance(), &ColorSchemes::changed, this, [this] {
        // The guard keeps index(rowCount() - 1) from asking for row -1 on an empty list.
        if (rowCount() > 0) {
            emit dataChanged(index(0), index(rowCount() - 1));
        }
    });
}

int MentionSuggestionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant MentionSuggestionModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    // A row maps to a participant through rows_, which holds indexes into participants_.
    const GroupParticipant& participant = participants_.at(rows_.at(index.row()));
    const bool isHighlighted = index.row() == highlighted_;
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return participant.name;
    case ProfileUrlRole:
        return participant.profileUrl.value_or(QString());
    case FirstLineRole:
        return display::participantLines(participant).first;
    case SecondLineRole:
        return display::participantLines(participant).second;
    case AccessibleNameRole: {
        const auto lines = display::participantLines(participant);
        // The two lines joined with a comma, or the first alone when the second is empty.
        return lines.second.isEmpty() ? lines.first : lines.first + u", "_qs + lines.second;
    }
    case HighlightedRole:
        return isHighlighted;
    case BackgroundRole:
        // Colours are read from the current palette on every call, which is why a scheme change
        // re-emits dataChanged.
        return isHighlighted ? currentPalette().selectedRow : currentPalette().surface;
    default:
        return {};
    }
}

QHash<int, QByteArray> MentionSuggestionModel::roleNames() const
{
    return {
        { NameRole, "name" },
        { ProfileUrlRole, "profileUrl" },
        { FirstLineRole, "firstLine" },
        { SecondLineRole, "secondLine" },
        { AccessibleNameRole, "accessibleName" },
        { HighlightedRole, "highlighted" },
        { BackgroundRole, "background" },
    };
}

QString MentionSuggestionModel::uid() const
{
    return conversation_ ? conversation_->uid : QString();
}

void MentionSuggestionModel::setUid(const QString& uid)
{
    if (conversation_ && conversation_->uid == uid) {
        return;
    }
    conversation_ = Conversation::findByUID(uid);
    // A new conversation drops the pending word, the details-request flag and the open state
    // before its participants are read.
    detailsAsked_ = false;
    selectedWord_.reset();
    showSuggestions_ = false;
    readParticipants();
    refilter();
    emit uidChanged();
}

const GroupParticipant* MentionSuggestionModel::participantAt(int row) const
{
    // Checked against rows_; the pointer lasts only until the participant list next changes.
    return row >= 0 && row < rows_.size() ? &participants_.at(rows_.at(row)) : nullptr;
}

void MentionSuggestionModel::suggestionListerner(
    const QString& text, int cursorPosition, int selectionStart, int selectionEnd)
{
    const int caret = caretBaseOffset(cursorPosition, selectionStart, selectionEnd);
    // A negative caret changes nothing and leaves the list as it was.
    if (caret < 0) {
        return;
    }
    selectedWord_ = mentionWordAtCaret(text, caret);
    // No mention word at the caret closes the list; a word opens it.
    showSuggestions_ = selectedWord_.has_value();
    if (selectedWord_) {
        // The first mention word asks once for group details, since without them there is no one
        // to suggest.
        askForDetailsOnce();
    }
    refilter();
}

bool MentionSuggestionModel::keyPressed(int key, int modifiers)
{
    // A closed list lets every key reach the composer.
    if (!isOpen()) {
        return false;
    }
    switch (mentionKeyAction(key, Qt::KeyboardModifiers(modifiers))) {
    case MentionKey::Previous:
        highlightMoved_ = true;
        // Up stops at the first row and Down at the last; highlightMoved_ records that the arrows
        // picked the row.
        setHighlight(std::max(0, highlighted_ - 1));
        return true;
    case MentionKey::Next:
        highlightMoved_ = true;
        setHighlight(std::min(rowCount() - 1, highlighted_ + 1));
        return true;
    case MentionKey::Choose:
        // On a finished name the list closes and false lets the composer handle Enter itself.
        if (entersFinishedMention(key)) {
            close();
            return false; // the composer sends
        }
        // Tab always chooses, as does Enter after an arrow move or on a partial name.
        choose(highlighted_);
        return true;
    case MentionKey::Close:
        close();
        return true;
    case MentionKey::PassOn:
        break;
    }
    return false;
}

// Enter after a word that already names a participant in full ("@Ann" beside "Anna") keeps the
// word: the list offers only longer names, and none of them was picked with the arrow keys.
bool MentionSuggestionModel::entersFinishedMention(int key) const
{
    // Tab never counts here: only Return and Enter can leave a finished word as it is.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    return enter && !highlightMoved_ && selectedWord_ && candidates_.namesSomeoneInFull(selectedWord_->word);
}

void MentionSuggestionModel::choose(int row)
{
    const GroupParticipant* participant = participantAt(row);
    if (!participant || !selectedWord_) {
        return;
    }
    const MentionEdit edit = addMention(*selectedWord_, participant->name);
    // The word is dropped before close, so refilter filters to nothing and every row is removed.
    selectedWord_.reset();
    close();
    // The model never edits the text; the composer replaces start..end with the replacement and
    // puts the caret at the given offset.
    emit mentionInserted(
        static_cast<int>(edit.start), static_cast<int>(edit.end), edit.replacement, static_cast<int>(edit.caret));
}

void MentionSuggestionModel::close()
{
    // Closing hides the list; refilter then shows no rows and reports the change of the open
    // state.
    showSuggestions_ = false;
    refilter();
}

void MentionSuggestionModel::readParticipants()
{
    QList<GroupParticipant> next;
    // Only a group with details has participants; any other conversation gives an empty list.
    if (conversation_ && conversation_->isGroup && conversation_->groupDetail) {
        next = conversation_->groupDetail->groupParticipant;
    }
    // The list's stream fires for every roster refresh; the participants are usually the same
    // shared list, and the rows stay as they are.
    const bool same
        = next.size() == participants_.size() && (next.isEmpty() || next.constData() == participants_.constData());
    // Equal sizes with one shared buffer count as unchanged; a different buffer with equal content
    // still resets.
    if (same) {
        return;
    }
    beginResetModel();
    // The reset clears rows_ too, since its indexes point into the old list; callers run refilter
    // afterwards to fill it again.
    participants_ = next;
    candidates_ = MentionCandidates(participants_);
    rows_.clear();
    endResetModel();
}

void MentionSuggestionModel::askForDetailsOnce()
{
    if (detailsAsked_ || !conversation_ || !conversation_->isGroup || conversation_->groupDetail) {
        return;
    }
    // The flag is set before the request, so this conversation is never asked twice, however slow
    // the answer.
    detailsAsked_ = true;
    MasterController::instance().requestMaker().actionFromDesktop(
        *conversation_, nullptr, ConversationAction::GroupDetail);
}

void MentionSuggestionModel::refilter()
{
    // A closed list or no word filters to nothing, which removes every row.
    const QList<qsizetype> next
        = showSuggestions_ && selectedWord_ ? candidates_.filter(selectedWord_->word) : QList<qsizetype>();
    // A list event that changes nothing (the roster refresh) leaves the highlight where the keys put it.
    // (std::equal rather than QList's ==, which hands memcmp null pointers for empty lists.)
    const bool changed = next.size() != rows_.size() || !std::equal(next.cbegin(), next.cend(), rows_.cbegin());
    // A changed result, or a highlight past the end, puts the highlight on the first row and
    // forgets the arrow moves.
    if (changed || highlighted_ >= rowCount()) {
        showRows(next);
        highlightMoved_ = false;
        setHighlight(rows_.isEmpty() ? -1 : 0);
    }
    // openChanged fires only when isOpen differs from the value kept in wasOpen_.
    if (isOpen() != wasOpen_) {
        wasOpen_ = isOpen();
        emit openChanged();
    }
}

void MentionSuggestionModel::showRows(const QList<qsizetype>& next)
{
    // Both lists ascend: first the rows that go, in runs from the end, then the ones that come,
    // each run before the kept row it precedes.
    const auto keeps
        = [&next](qsizetype participant) { return std::binary_search(next.cbegin(), next.cend(), participant); };
    // Works from the end so earlier indexes stay put. Example: rows [1,3,4,7] with next [3,8]
    // remove 4 and 7 as one run of rows 2..3, then 1 as row 0, leaving [3].
    for (qsizetype last = rows_.size() - 1; last >= 0; --last) {
        if (keeps(rows_.at(last))) {
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !keeps(rows_.at(first - 1))) {
            --first;
        }
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
        rows_.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }
    // Continuing the example with next [2,3,8]: at 0, 2 differs from 3 and the run ends where next
    // meets 3, so 2 goes in as row 0. Then 3 matches, and at 2 rows_ is exhausted, so 8 goes in as
    // row 2.
    for (qsizetype at = 0; at < next.size();) {
        if (at < rows_.size() && rows_.at(at) == next.at(at)) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < next.size() && (at >= rows_.size() || next.at(end) != rows_.at(at))) {
            ++end;
        }
        beginInsertRows({}, static_cast<int>(at), static_cast<int>(end - 1));
        for (qsizetype i = at; i < end; ++i) {
            rows_.insert(i, next.at(i));
        }
        endInsertRows();
        at = end;
    }
}

void MentionSuggestionModel::setHighlight(int row)
{
    if (row == highlighted_) {
        if (row >= 0) {
            // The row may hold another participant than before; its look is asked again.
            emit dataChanged(index(row), index(row), { HighlightedRole, BackgroundRole });
        }
        return;
    }
    // The old and the new row both repaint; a -1 or a row past the end after removals is skipped.
    const int previous = highlighted_;
    highlighted_ = row;
    for (const int changed : { previous, row }) {
        if (changed >= 0 && changed < rowCount()) {
            emit dataChanged(index(changed), index(changed), { HighlightedRole, BackgroundRole });
        }
    }
    // Only a change of the row number emits highlightedChanged.
    emit highlightedChanged();
}

} // namespace vexora
