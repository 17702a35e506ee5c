/*
 * Searches one conversation's messages for a query without blocking. restart folds the query, and
 * then searchNextSlice, run from a zero-delay timer, refolds a stale index a slice at a time and
 * searches it a range of rows at a time, rescheduling itself until finish publishes the results.
 * finish and moveTo share the result list and the current result, and emit resultsChanged and
 * jumpRequested for the view. Any change of the conversation marks the index stale and restarts a
 * search that has a query.
 */
#include "conversation/conversation_search.h"

#include "session/master_controller.h"
#include "session/request_maker.h"

#include <algorithm>

namespace vexora {

ConversationSearch::ConversationSearch(ConversationPtr conversation, MasterController& controller, QObject* parent)
    : QObject(parent)
    , conversation_(std::move(conversation))
    , controller_(controller)
{
    connect(conversation_.get(), &Conversation::stream, this, &ConversationSearch::onConversationChanged);
    connect(conversation_.get(), &Conversation::olderMessagesLoadingChanged, this, [this](bool loading) {
        // The phone's answer (or any other change) ends the wait: a search still without a match
        // offers the next older messages.
        if (!loading) {
            askedForOlder_ = false;
        }
    });
}

ConversationSearch::~ConversationSearch() = default;

void ConversationSearch::setQuery(const QString& query)
{
    if (query == query_) {
        return;
    }
    query_ = query;
    answered_ = false;
    // A new query forgets the remembered result, so finish starts from the first hit, and asks for
    // one jump once results arrive.
    currentMessage_.reset();
    jumpWhenDone_ = true;
    askedForOlder_ = false;
    emit queryChanged();
    restart();
}

int ConversationSearch::currentRow() const
{
    return current_ < 0 ? -1 : static_cast<int>(results_.at(current_).position);
}

QString ConversationSearch::countText() const
{
    if (query_.isEmpty() || !answered_) {
        return {};
    }
    if (results_.isEmpty()) {
        return tr("No messages found");
    }
    return tr("%1 of %2").arg(current_ + 1).arg(results_.size());
}

bool ConversationSearch::offersOlder() const
{
    // Once asked, the offer stays hidden until the conversation reports that loading older
    // messages has ended.
    return answered_ && !searching() && !query_.isEmpty() && results_.isEmpty() && !askedForOlder_;
}

QString ConversationSearch::olderText()
{
    return tr("Search older messages");
}

const MessageHit* ConversationSearch::hitAt(int row) const
{
    // Results stand in the order of their rows: the list is drawn many rows at a time.
    const auto hit = std::lower_bound(
        results_.cbegin(), results_.cend(), row, [](const MessageHit& h, int wanted) { return h.position < wanted; });
    // lower_bound needs results_ sorted by position. With hits at rows 3, 8 and 15, asking for 8
    // finds its hit; asking for 9 lands on 15 and gives null.
    return hit != results_.cend() && hit->position == row ? &*hit : nullptr;
}

QList<MatchRange> ConversationSearch::rangesAt(int row, SearchField field) const
{
    const MessageHit* hit = hitAt(row);
    if (hit == nullptr || !hit->fields.testFlag(field)) {
        return {};
    }
    return findMatches(searchFieldText(*hit->message, field), foldedQuery_);
}

void ConversationSearch::older()
{
    // Moving stops at either end of the list instead of wrapping around.
    if (current_ + 1 < results_.size()) {
        moveTo(current_ + 1);
    }
}

void ConversationSearch::newer()
{
    if (current_ > 0) {
        moveTo(current_ - 1);
    }
}

void ConversationSearch::searchOlder()
{
    if (!offersOlder()) {
        return;
    }
    askedForOlder_ = true;
    jumpWhenDone_ = true;
    controller_.requestMaker().requestOlderMessagesFor(*conversation_);
    conversation_->notifyOlderMessagesLoading();
    emit resultsChanged();
}

void ConversationSearch::restart()
{
    sliceTimer_.stop();
    foldedQuery_ = foldForSearch(query_);
    found_.clear();
    nextPosition_ = 0;
    // A query that folds to nothing finishes at once with no results; if query_ itself is not
    // empty, countText then reads "No messages found".
    if (foldedQuery_.isEmpty()) {
        finish();
        return;
    }
    if (indexStale_) {
        index_.beginReset(conversation_->messages());
    }
    sliceTimer_.startSingleShot(controller_.scheduler(), Millis(0), [this] { searchNextSlice(); });
    emit resultsChanged();
}

void ConversationSearch::searchNextSlice()
{
    if (indexStale_) {
        // resetSome refolds up to foldSliceSize messages per turn and reports whether the index is
        // complete. The search itself starts only on the turn after the index is fresh.
        indexStale_ = !index_.resetSome(foldSliceSize);
        sliceTimer_.startSingleShot(controller_.scheduler(), Millis(0), [this] { searchNextSlice(); });
        return;
    }
    found_ += index_.search(foldedQuery_, nextPosition_, nextPosition_ + sliceSize);
    // Each turn searches one window of sliceSize rows. With 250 indexed messages and a slice size
    // of 100, windows start at 0, 100 and 200, and the third turn finishes.
    nextPosition_ += sliceSize;
    if (nextPosition_ < index_.size()) {
        sliceTimer_.startSingleShot(controller_.scheduler(), Millis(0), [this] { searchNextSlice(); });
        return;
    }
    finish();
}

void ConversationSearch::finish()
{
    sliceTimer_.stop();
    answered_ = true;
    results_ = std::exchange(found_, {});
    const auto same = std::find_if(results_.cbegin(), results_.cend(),
        [this](const MessageHit& hit) { return currentMessage_ && hit.message == currentMessage_; });
    // The previously current message keeps its place if it is still a hit, even at a new row;
    // otherwise the first result becomes current.
    current_ = results_.isEmpty() ? -1 : static_cast<int>(same == results_.cend() ? 0 : same - results_.cbegin());
    currentMessage_ = current_ < 0 ? nullptr : results_.at(current_).message;
    emit resultsChanged();
    if (jumpWhenDone_ && current_ >= 0) {
        // The flag clears after one jump, so restarts caused by conversation changes update the
        // results without moving the view.
        jumpWhenDone_ = false;
        emit jumpRequested(currentRow(), jumpAlignment);
    }
}

void ConversationSearch::moveTo(int index)
{
    current_ = index;
    currentMessage_ = results_.at(index).message;
    emit resultsChanged();
    emit jumpRequested(currentRow(), jumpAlignment);
}

// Arrived, changed or removed messages move rows: the held texts are folded again and the query
// searched again, keeping the current result where it still is one.
void ConversationSearch::onConversationChanged()
{
    indexStale_ = true;
    if (!query_.isEmpty()) {
        restart();
    }
}

} // namespace vexora
