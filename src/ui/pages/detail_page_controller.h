#pragma once

#include "actions/message_actions.h"
#include "conversation/conversation_search.h"
#include "conversation/detail_page_logic.h"
#include "conversation/message_list_model.h"
#include "rules/composer_logic.h"
#include "util/auto_link.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vexora {

// One open conversation as the detail page shows it: the message rows, the header, the menu,
// the reply box and the composer's rules. Set `uid` to the conversation MasterController has
// open; the page then runs its opening sequence.
class DetailPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString uid READ uid WRITE setUid NOTIFY openedChanged)
    Q_PROPERTY(vexora::MessageListModel* messages READ messages NOTIFY openedChanged)
    Q_PROPERTY(QString title READ title NOTIFY openedChanged)
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY openedChanged)
    Q_PROPERTY(QString profileUrl READ profileUrl NOTIFY openedChanged)
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY pageChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(qreal loadingRowHeight READ loadingRowHeight NOTIFY loadingChanged)
    Q_PROPERTY(bool scrollDownShown READ scrollDownShown NOTIFY scrollDownShownChanged)
    Q_PROPERTY(bool infoPanelShown READ infoPanelShown NOTIFY infoPanelShownChanged)
    Q_PROPERTY(bool hasReply READ hasReply NOTIFY replyChanged)
    Q_PROPERTY(QString replySender READ replySender NOTIFY replyChanged)
    Q_PROPERTY(QString replyText READ replyText NOTIFY replyChanged)
    Q_PROPERTY(QColor replySenderColor READ replySenderColor NOTIFY replyChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(bool emojiPickerShown READ emojiPickerShown WRITE setEmojiPickerShown NOTIFY emojiPickerShownChanged)
    Q_PROPERTY(int emojiButtonIcon READ emojiButtonIcon NOTIFY emojiPickerShownChanged)
    Q_PROPERTY(QColor emojiButtonIconColor READ emojiButtonIconColor NOTIFY emojiPickerShownChanged)
    Q_PROPERTY(QColor emojiButtonGround READ emojiButtonGround NOTIFY emojiPickerShownChanged)
    Q_PROPERTY(QString emojiButtonLabel READ emojiButtonLabel NOTIFY emojiPickerShownChanged)
    Q_PROPERTY(vexora::MessageActions* actions READ actions NOTIFY openedChanged)
    // The row whose bubble has the keyboard's focus frame while the list has the focus; -1 for none.
    Q_PROPERTY(int focusedRow READ focusedRow NOTIFY focusedRowChanged)
    // The search of the find bar while it is open, else null.
    Q_PROPERTY(vexora::ConversationSearch* search READ search NOTIFY findBarChanged)
    Q_PROPERTY(bool findBarOpen READ findBarOpen NOTIFY findBarChanged)
    Q_PROPERTY(QString findFieldText READ findFieldText CONSTANT)
public:
    explicit DetailPageController(QObject* parent = nullptr);
    ~DetailPageController() override;

    [[nodiscard]] QString uid() const;
    void setUid(const QString& uid);
    [[nodiscard]] MessageListModel* messages() const { return messages_.get(); }
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool isGroup() const;
    [[nodiscard]] QString profileUrl() const;
    [[nodiscard]] QVariantList menuEntries() const;
    [[nodiscard]] bool loading() const { return logic_ && logic_->isLoading(); }
    // The row above the messages is 30 pixels high while older messages load, else collapsed.
    [[nodiscard]] qreal loadingRowHeight() const { return loading() ? 30 : 0; }
    [[nodiscard]] bool scrollDownShown() const { return logic_ && logic_->isScrollDownShown(); }
    [[nodiscard]] bool infoPanelShown() const { return logic_ && logic_->isInfoPanelShown(); }
    [[nodiscard]] bool hasReply() const;
    [[nodiscard]] QString replySender() const;
    [[nodiscard]] QString replyText() const;
    [[nodiscard]] QColor replySenderColor() const;
    [[nodiscard]] bool canSend() const { return canSend_; }
    [[nodiscard]] bool emojiPickerShown() const { return emojiPickerShown_; }
    void setEmojiPickerShown(bool shown);
    [[nodiscard]] int emojiButtonIcon() const { return emojiButtonLook(emojiPickerShown_).icon; }
    [[nodiscard]] QColor emojiButtonIconColor() const { return emojiButtonLook(emojiPickerShown_).iconColor; }
    [[nodiscard]] QColor emojiButtonGround() const { return emojiButtonLook(emojiPickerShown_).ground; }
    [[nodiscard]] QString emojiButtonLabel() const { return emojiButtonLook(emojiPickerShown_).label; }
    [[nodiscard]] MessageActions* actions() const { return actions_.get(); }
    [[nodiscard]] int focusedRow() const;
    [[nodiscard]] ConversationSearch* search() const { return search_.get(); }
    [[nodiscard]] bool findBarOpen() const { return search_ != nullptr; }
    // The find bar field's placeholder and spoken name.
    [[nodiscard]] static QString findFieldText();

    // --- The message list ---
    Q_INVOKABLE int itemBuilt(int row);
    Q_INVOKABLE void scrolled(qreal offset, qreal maxOffset);
    Q_INVOKABLE void scrollDownTapped();
    Q_INVOKABLE void replyTo(int row);
    Q_INVOKABLE void quoteTapped(int row);
    // A press on a message text (a link's click counts only after one of the primary button
    // released within the long-press time).
    Q_INVOKABLE void textPressed(bool primaryButton);
    Q_INVOKABLE void linkActivated(int row, const QString& anchor);
    // A message's rich text as drawn while the pointer is over the link `hoveredAnchor`.
    Q_INVOKABLE [[nodiscard]] QString withHoveredLink(const QString& linkedText, const QString& hoveredAnchor) const;

    // --- The keyboard on the bubbles ---
    // The list got the keyboard focus (by Tab): the focus stays on its bubble, else the newest.
    Q_INVOKABLE void bubblesFocused();
    // A key on the focused bubble; true when it was the bubbles' (moves, reply, copy, the jump to
    // a quote, the menu, Esc). What the screen must do follows as a signal.
    Q_INVOKABLE bool bubbleKeyPressed(int key, int modifiers);

    // --- The find bar ---
    // Ctrl+F: opens the bar with a fresh search of this conversation, or gives the open bar's
    // field the focus again.
    Q_INVOKABLE void openFindBar();
    // Drops the search (and with it the marks in the bubbles); the composer gets the focus back.
    Q_INVOKABLE void closeFindBar();
    enum FindKey { FindNone, FindOlder, FindNewer, FindClose };
    Q_ENUM(FindKey)
    // Enter goes to the next older match, Shift+Enter to the next newer, Esc closes the bar.
    [[nodiscard]] static FindKey findKeyAction(int key, Qt::KeyboardModifiers modifiers);
    // A key in the find bar's field; true when it was the bar's.
    Q_INVOKABLE bool findKeyPressed(int key, int modifiers);

    // --- Header ---
    Q_INVOKABLE void menuSelected(int value);
    Q_INVOKABLE void avatarTapped();
    Q_INVOKABLE void confirmClear(bool yes);
    Q_INVOKABLE void closeInfoPanel();

    // --- Composer ---
    Q_INVOKABLE void textEdited(const QString& text);
    // A key in the text field; true when the controller handled it (Enter sends the text).
    Q_INVOKABLE bool keyPressed(int key, int modifiers, const QString& text);
    Q_INVOKABLE bool send(const QString& text);
    Q_INVOKABLE QString withEmoji(const QString& text, const QString& emoji);
    // Opens or closes the emoji picker; closing it gives the text field the focus back.
    Q_INVOKABLE void emojiButtonPressed();
    Q_INVOKABLE void closeReply();

    // --- Keys of the whole pane, seen before the focused control ---
    enum PaneAction {
        NoAction, // the key is left to the focused control: Esc with nothing open never quits
        OlderPage,
        NewerPage,
        Newest,
        CloseEmojiPicker,
        CloseReply,
        CloseMessageInfo,
        CloseInfoPanel,
        CloseFindBar,
    };
    Q_ENUM(PaneAction)
    struct PaneState {
        bool emojiPickerShown = false;
        bool hasReply = false;
        bool messageInfoShown = false;
        bool infoPanelShown = false;
        bool findBarOpen = false;
    };
    // Page Up/Down scroll the messages, Ctrl+End goes to the newest; Esc closes the topmost of
    // the emoji picker, the reply box, the message info panel, the information panel and the find bar.
    [[nodiscard]] static PaneAction paneKeyAction(int key, Qt::KeyboardModifiers modifiers, const PaneState& state);
    // Does what the controller can do itself (closing the picker, the reply box or a panel, going
    // to the newest) and returns the action, so the screen does the rest (scrolling).
    Q_INVOKABLE int paneKeyPressed(int key, int modifiers);
    // The list's position a page older (`pages` < 0) or newer, kept within [minY, maxY]; a page
    // is nine tenths of the view, so a line of the last page stays in sight.
    Q_INVOKABLE [[nodiscard]] qreal pagedContentY(
        qreal contentY, qreal viewHeight, qreal minY, qreal maxY, int pages) const;

signals:
    void openedChanged();
    void pageChanged();
    void loadingChanged();
    void scrollDownShownChanged();
    void infoPanelShownChanged();
    void replyChanged();
    void canSendChanged();
    void emojiPickerShownChanged();
    void jumpRequested(int index, double alignment);
    void clearConfirmationRequested();
    // The composer empties its field after a send.
    void composerCleared();
    void focusRequested();
    void focusedRowChanged();
    // The list takes the keyboard focus, on the bubble of `focusedRow`.
    void bubbleFocusRequested();
    // The focus moved to `row` by a key: the list brings it into view.
    void bubbleFocusMoved(int row);
    // The bubble of `row` opens its menu, as its corner button does.
    void bubbleMenuRequested(int row);
    void findBarChanged();
    // The find bar's field takes the keyboard focus.
    void findFieldFocusRequested();

private:
    void setCanSend(bool can);
    void focusBubbleAt(int row, bool reveal = true);
    [[nodiscard]] bool isBubbleRow(int row) const;

    // The focused bubble's message: kept by id so the focus stays on it as messages arrive.
    QString focusedId_;

    ConversationPtr conversation_;
    std::unique_ptr<DetailPageLogic> logic_;
    std::unique_ptr<MessageListModel> messages_;
    std::unique_ptr<MessageActions> actions_;
    std::unique_ptr<ConversationSearch> search_;
    bool canSend_ = false;
    bool emojiPickerShown_ = false;
    bool messageInfoShown_ = false;
    LinkPressTracker linkPress_;
};

} // namespace vexora
