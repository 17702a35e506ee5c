#pragma once

#include "conversation/conversation_search.h"
#include "model/conversation.h"
#include "rules/bubble_layout.h"
#include "rules/message_row.h"
#include "shell/message_rows.h"

#include <QAbstractListModel>
#include <QCache>
#include <QFont>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace vexora {

// The rows of one conversation's message list, newest first (the view draws it bottom to top).
// Every display decision of a row is a role: the kind of row, the text with its time trailer,
// linked rich text, time and marks, sender parts, quote, status colour and highlight. A row is
// decided once and its roles read from that; only the rows a view is showing are kept decided.
class MessageListModel final : public QAbstractListModel, public MessageRows {
    Q_OBJECT
    Q_INTERFACES(vexora::MessageRows)
    Q_PROPERTY(qreal bubbleTextWidth READ bubbleTextWidth WRITE setBubbleTextWidth NOTIFY bubbleTextWidthChanged)
    // The window's width, from which the text width of the bubbles follows.
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(int highlightedIndex READ highlightedIndex WRITE setHighlightedIndex NOTIFY highlightedIndexChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        TextRole,
        LinkedTextRole,
        TimeOnOwnLineRole,
        TimeTextRole,
        PendingMarkRole,
        TickRole,
        IsReceivedRole,
        IsFileRole,
        IsWithdrawnRole,
        ShowsYouRole,
        SenderNameRole,
        SenderNicknameRole,
        HasQuoteRole,
        QuoteSenderRole,
        QuoteTextRole,
        QuoteWidthRole,
        CardColorRole,
        HighlightedRole,
        HoverActionsRole,
        GlobalIdRole,
        CardTextRole,
        ShowsTileRole,
        ShowsTextRole,
        TimeRowRole,
        TimeHiddenRole,
        MenuEntriesRole,
        ReadyMenuEntriesRole,
        MenuEnabledRole,
        PendingGlyphRole,
        PendingColorRole,
        TickGlyphRole,
        TickColorRole,
        SenderColorRole,
        QuoteSenderColorRole,
        BubbleColorRole,
        BubbleMinWidthRole,
        TextWidthRole,
        TimeAtLeftRole,
        AccessibleTextRole,
        IsBubbleRole,
        IsCardRole,
        CardRadiusRole,
        CardStripColorRole,
        TextColorRole,
        MarkedSenderNameRole,
        MarkedSenderNicknameRole,
        MarkedFileNameRole,
    };
    Q_ENUM(Role)

    explicit MessageListModel(ConversationPtr conversation, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] qreal bubbleTextWidth() const { return bubbleTextWidth_; }
    void setBubbleTextWidth(qreal width);
    [[nodiscard]] qreal windowWidth() const { return windowWidth_; }
    void setWindowWidth(qreal width);
    [[nodiscard]] int highlightedIndex() const { return highlighted_; }
    void setHighlightedIndex(int index);
    [[nodiscard]] MessagePtr messageAt(int row) const override;
    // The row of the message `globalId`, -1 when the list does not show it.
    [[nodiscard]] int rowOf(const QString& globalId) const;
    [[nodiscard]] static QString accessibleText(const Message& message, const QString& chatName)
    {
        return messageAccessibleText(message, chatName);
    }

    // While the find bar is open, the words its search found are marked in the rows' texts and
    // sender names; null takes the marks away. Only the rows whose marks change are redrawn.
    void setSearch(ConversationSearch* search);

    // Brings the rows in line with the conversation: rows new at either end are inserted, a single
    // row gone is removed, unchanged lists are refreshed in place, anything else is reset.
    void refresh();

signals:
    void bubbleTextWidthChanged();
    void windowWidthChanged();
    void highlightedIndexChanged();

private:
    // The rows as last announced to views: what data() reads until the next change is announced.
    struct Rows {
        QList<MessagePtr> messages;
        QList<size_t> fingerprints; // messageRowFingerprint of each row's message
    };
    // How the rows before a change line up with the rows after it: rows
    // [insertedFrom, insertedFrom + inserted) are new, and the old row `removedAt` is gone.
    struct RowAlignment {
        int insertedFrom = 0;
        int inserted = 0;
        int removedAt = -1;
        // The row before the change that `row` shows now, -1 for a new row.
        [[nodiscard]] int oldRowOf(int row) const;
    };

    // What a text's layout depends on: shaping it (emoji faces decode a bitmap for every glyph
    // measured) is the dearest part of drawing a row. Rows of the same text share a layout, and a
    // row decided again after a change finds its layout kept.
    struct LayoutKey {
        QString text;
        bool isReceived = false;
        qreal maxWidth = 0;
        qreal room = 0;
        friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
        friend size_t qHash(const LayoutKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.isReceived, key.maxWidth, key.room);
        }
    };
    static constexpr int keptLayouts = 1000;
    // Rows are decided again after any change; a few screens' worth is enough between changes.
    static constexpr int keptRows = 300;

    [[nodiscard]] Rows currentRows() const;
    [[nodiscard]] const MessageRowView* decidedRow(int row) const;
    [[nodiscard]] TextTimeLayout textLayout(const QString& text, bool isReceived, qreal maxWidth, qreal room) const;
    void forgetDecidedRows() { rows_.clear(); }
    [[nodiscard]] std::optional<RowAlignment> applyStructuralChange(Rows rows);
    void announceChangedRows(const Rows& before, const RowAlignment& alignment);
    void resetTo(Rows rows);
    [[nodiscard]] SearchMarks marksAt(int row) const;
    [[nodiscard]] QList<int> rowsWithHits() const;
    void updateMarks();

    ConversationPtr conversation_;
    Rows shown_;
    QString shownChatName_; // the chat's name the rows were decided with
    mutable QCache<LayoutKey, TextTimeLayout> layouts_ { keptLayouts };
    mutable QCache<int, MessageRowView> rows_ { keptRows };
    qreal bubbleTextWidth_ = 300;
    qreal windowWidth_ = 0;
    int highlighted_ = -1;
    QPointer<ConversationSearch> search_;
    // The rows drawn with marks and the query they were drawn for.
    QList<int> markedRows_;
    QString markedQuery_;
};

} // namespace vexora
