#pragma once

#include "model/conversation.h"
#include "rules/message_search.h"
#include "util/clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexora {

class MasterController;

// The find bar's search through the open conversation. A query runs over the held messages in
// slices, one per turn of the event loop, so typing never waits for it; a newer query (or a
// change of the conversation) drops the slices of the older one. After a change the messages'
// folded copies are brought up to date in slices too, before the search. Results are newest first; the
// current one moves older and newer. With no match it offers to ask the phone for older
// messages, and searches again as they arrive.
class ConversationSearch final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation page")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)
    Q_PROPERTY(int current READ current NOTIFY resultsChanged)
    // The row of the current result in the message list; -1 for none.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY resultsChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY resultsChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY resultsChanged)
    Q_PROPERTY(bool offersOlder READ offersOlder NOTIFY resultsChanged)
    Q_PROPERTY(QString olderText READ olderText CONSTANT)
public:
    // Messages compared per turn of the event loop: well under a frame on a slow machine.
    static constexpr qsizetype sliceSize = 10'000;
    // Messages folded per turn: folding a text the first time costs far more than comparing it.
    static constexpr qsizetype foldSliceSize = 2'000;
    static constexpr double jumpAlignment = 0.4;

    ConversationSearch(ConversationPtr conversation, MasterController& controller, QObject* parent = nullptr);
    ~ConversationSearch() override;

    [[nodiscard]] QString query() const { return query_; }
    // The query as it is compared: what a screen looks for in a text it shows differently.
    [[nodiscard]] QString foldedQuery() const { return foldedQuery_; }
    void setQuery(const QString& query);
    [[nodiscard]] int count() const { return static_cast<int>(results_.size()); }
    [[nodiscard]] int current() const { return current_; }
    [[nodiscard]] int currentRow() const;
    // "3 of 12", "No messages found", or nothing while there is no query or no answer yet.
    [[nodiscard]] QString countText() const;
    [[nodiscard]] bool searching() const { return sliceTimer_.isActive(); }
    [[nodiscard]] bool offersOlder() const;
    [[nodiscard]] static QString olderText();

    // The result at `row` of the message list, or null.
    [[nodiscard]] const MessageHit* hitAt(int row) const;
    // The matched parts of the message at `row` in one of its fields; empty for no result there.
    [[nodiscard]] QList<MatchRange> rangesAt(int row, SearchField field) const;
    [[nodiscard]] const QList<MessageHit>& results() const { return results_; }

    // Moves to the next older result (Enter, F3) or the next newer one (Shift+Enter, Shift+F3).
    Q_INVOKABLE void older();
    Q_INVOKABLE void newer();
    // Asks the phone for the messages before the oldest held one.
    Q_INVOKABLE void searchOlder();

signals:
    void queryChanged();
    void resultsChanged();
    // The list brings `row` to `alignment` (0 = newest end of the viewport).
    void jumpRequested(int row, double alignment);

private:
    void restart();
    void searchNextSlice();
    void finish();
    void moveTo(int index);
    void onConversationChanged();

    ConversationPtr conversation_;
    MasterController& controller_;
    MessageSearchIndex index_;
    bool indexStale_ = true;
    QString query_;
    QString foldedQuery_;
    qsizetype nextPosition_ = 0;
    QList<MessageHit> found_;
    QList<MessageHit> results_;
    int current_ = -1;
    // The message the current result is, so that it stays current as messages arrive.
    MessagePtr currentMessage_;
    // A search of the current query has ended: until then there is no count to show.
    bool answered_ = false;
    // A new query or a search of older messages moves the list to the current result when done.
    bool jumpWhenDone_ = false;
    bool askedForOlder_ = false;
    ScopedTimer sliceTimer_;
};

} // namespace vexora
