#pragma once

#include "model/conversation.h"
#include "rules/bubble_layout.h"
#include "rules/message_row.h"
#include "util/clock.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace vexora {

class MasterController;

// The decisions of one open conversation: what it asks of the phone when it opens and while it
// is shown, which kind of row each message becomes, the scroll rules, quote jumps and the menu.
// The screen feeds it list and scroll events and draws what it reports.
class DetailPageLogic final : public QObject {
    Q_OBJECT
public:
    using ItemKind = MessageRowKind;
    enum MenuValue : int { GroupInfo = 1, ClearMessages = 2, MuteToggle = 3, ContactInfo = 4 };
    struct MenuEntry {
        QString label;
        int value;
        friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
    };

    static constexpr int scrollStep = 20;
    static constexpr int scrollDownThreshold = 10;
    static constexpr double quoteAlignment = 0.4;

    DetailPageLogic(ConversationPtr conversation, MasterController& controller, QObject* parent = nullptr);
    ~DetailPageLogic() override;

    // The opening sequence: newest messages, integrity timer, read mark or group details.
    void open();

    [[nodiscard]] static ItemKind itemKind(const Message& message);
    // The list builds row `index`; marks the conversation read while it has unread messages.
    ItemKind buildItem(qsizetype index);

    // Scroll offset `offset` (0 at the newest end) of at most `maxOffset`.
    void onScroll(double offset, double maxOffset);
    void scrollDownTapped();
    // Jumps to the quoted message and highlights it; its row, or -1 while it is still loading.
    int moveToMessage(const Message& quoted);
    // Brings row `index` 40 % up the list and highlights its bubble for a moment, as a quote's
    // jump does: a found message is shown the same way.
    void revealRow(int index);

    [[nodiscard]] QList<MenuEntry> menuEntries() const;
    void menuSelected(int value);
    // The header's avatar shows the information panel, as the menu's first entry does.
    void avatarTapped();
    // The answer of the clear-history confirmation.
    void confirmClear(bool yes);
    void closeInfoPanel();

    [[nodiscard]] const ConversationPtr& conversation() const { return conversation_; }
    [[nodiscard]] bool isLoading() const { return loading_; }
    [[nodiscard]] bool isScrollDownShown() const { return scrollDownShown_; }
    [[nodiscard]] bool isInfoPanelShown() const { return infoPanelShown_; }
    [[nodiscard]] int highlightedIndex() const { return highlighted_; }
    [[nodiscard]] double lastScrollOffset() const { return lastScrollOffset_; }

signals:
    void pageChanged();
    void loadingChanged(bool loading);
    void scrollDownShownChanged(bool shown);
    void infoPanelShownChanged(bool shown);
    void highlightChanged(int index);
    // Asks the list to bring `index` to `alignment` (0 = newest end of the viewport).
    void jumpRequested(int index, double alignment);
    void clearConfirmationRequested();

private:
    void onConversationChanged(bool olderMessagesLoading);
    void setLoading(bool loading);
    void setScrollDownShown(bool shown);
    void setInfoPanelShown(bool shown);
    void setHighlight(int index);

    ConversationPtr conversation_;
    MasterController& controller_;
    ScopedTimer integrityTimer_;
    ScopedTimer unreadTimer_;
    ScopedTimer highlightTimer_;
    bool loading_ = false;
    bool scrollDownShown_ = false;
    bool infoPanelShown_ = false;
    int highlighted_ = -1;
    double lastScrollOffset_ = 0;
};

} // namespace vexora
