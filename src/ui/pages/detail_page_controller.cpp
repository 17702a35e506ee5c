/*
 * Backs the open conversation page for QML. setUid() builds a fresh DetailPageLogic,
 * MessageListModel and MessageActions for each conversation and forwards their signals. Every
 * other method is a guarded no-op until that has happened. Keyboard focus on bubbles is held as a
 * message global id, so focusedRow() follows the message while rows are inserted or removed. Key
 * handling is split in two: the static findKeyAction and paneKeyAction only decide, and the
 * pressed methods carry out that decision. The composer path runs textEdited, keyPressed and then
 * send, which clears the reply, the picker and the send state.
 */
#include "pages/detail_page_controller.h"

#include "rules/bubble_focus.h"
#include "rules/bubble_layout.h"
#include "rules/composer_logic.h"
#include "session/master_controller.h"
#include "shell/color_schemes.h"
#include "shell/shell_services.h"
#include "util/auto_link.h"

#include <algorithm>

namespace vexora {

DetailPageController::DetailPageController(QObject* parent)
    : QObject(parent)
{
    // A colour scheme change re-emits these two signals, so the bindings on reply and emoji picker
    // properties re-read their colours.
    connect(&ColorSchemes::instance(), &ColorSchemes::changed, this, [this] {
        emit replyChanged();
        emit emojiPickerShownChanged();
    });
}

DetailPageController::~DetailPageController() = default;

QString DetailPageController::uid() const
{
    return conversation_ ? conversation_->uid : QString();
}

void DetailPageController::setUid(const QString& uid)
{
    // The same uid leaves everything as it is. An unknown uid also returns, so the previous
    // conversation stays open.
    if (conversation_ && conversation_->uid == uid) {
        return;
    }
    ConversationPtr conversation = Conversation::findByUID(uid);
    if (!conversation) {
        return;
    }
    // A search belongs to the conversation it was opened in.
    const bool hadFindBar = findBarOpen();
    search_.reset();
    conversation_ = conversation;
    auto& controller = MasterController::instance();
    // Replacing the owners destroys the previous logic, model and actions, which also drops their
    // connections to this object.
    logic_ = std::make_unique<DetailPageLogic>(conversation_, controller);
    messages_ = std::make_unique<MessageListModel>(conversation_);
    actions_ = std::make_unique<MessageActions>(conversation_, controller);
    // A new conversation starts with no focused bubble; the emit below tells the view that
    // focusedRow is now -1.
    focusedId_.clear();
    // The focused message keeps the focus while rows come and go around it. Told after the views
    // have moved their own current row, so that theirs is not the last word.
    for (const auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved }) {
        connect(messages_.get(), signal, this, &DetailPageController::focusedRowChanged, Qt::QueuedConnection);
    }
    connect(messages_.get(), &QAbstractItemModel::modelReset, this, &DetailPageController::focusedRowChanged,
        Qt::QueuedConnection);
    emit focusedRowChanged();
    connect(logic_.get(), &DetailPageLogic::pageChanged, this, &DetailPageController::pageChanged);
    connect(logic_.get(), &DetailPageLogic::loadingChanged, this, &DetailPageController::loadingChanged);
    connect(
        logic_.get(), &DetailPageLogic::scrollDownShownChanged, this, &DetailPageController::scrollDownShownChanged);
    connect(logic_.get(), &DetailPageLogic::infoPanelShownChanged, this, &DetailPageController::infoPanelShownChanged);
    connect(logic_.get(), &DetailPageLogic::highlightChanged, messages_.get(), &MessageListModel::setHighlightedIndex);
    connect(logic_.get(), &DetailPageLogic::jumpRequested, this, &DetailPageController::jumpRequested);
    connect(logic_.get(), &DetailPageLogic::clearConfirmationRequested, this,
        &DetailPageController::clearConfirmationRequested);
    connect(conversation_.get(), &Conversation::replyStream, this, &DetailPageController::replyChanged);
    // A null message closes the message info, which Escape handling reads back through
    // messageInfoShown_.
    connect(conversation_.get(), &Conversation::messageInfoStream, this,
        [this](const MessagePtr& message) { messageInfoShown_ = message != nullptr; });
    connect(conversation_.get(), &Conversation::textFieldFocusStream, this, &DetailPageController::focusRequested);
    // The phone's roster carries the mute state, and announces itself on the list's stream only.
    connect(&Conversation::registry(), &ConversationRegistry::convStream, this, &DetailPageController::pageChanged);
    emit openedChanged();
    if (hadFindBar) {
        emit findBarChanged();
    }
    // A reply chosen before the conversation was left is still set: its box shows again.
    emit replyChanged();
    // open() runs last, after every connection is made, so the signals it emits reach the page.
    logic_->open();
}

QString DetailPageController::title() const
{
    return conversation_ ? conversation_->name : QString();
}

bool DetailPageController::isGroup() const
{
    return conversation_ && conversation_->isGroup;
}

QString DetailPageController::profileUrl() const
{
    // A missing profile address reads as empty text.
    return conversation_ ? conversation_->profileUrl.value_or(QString()) : QString();
}

QVariantList DetailPageController::menuEntries() const
{
    QVariantList entries;
    if (logic_) {
        for (const auto& entry : logic_->menuEntries()) {
            entries.append(QVariantMap { { u"label"_qs, entry.label }, { u"value"_qs, entry.value } });
        }
    }
    return entries;
}

bool DetailPageController::hasReply() const
{
    return conversation_ && conversation_->replyMessage;
}

QString DetailPageController::replySender() const
{
    return hasReply() ? conversation_->replyMessage->senderName() : QString();
}

QString DetailPageController::replyText() const
{
    return hasReply() ? replyPreviewText(*conversation_->replyMessage) : QString();
}

QColor DetailPageController::replySenderColor() const
{
    return senderColor(replySender());
}

int DetailPageController::itemBuilt(int row)
{
    // A row at or beyond the conversation's message count returns -1 without building anything.
    if (!logic_ || row < 0 || row >= conversation_->messageCount()) {
        return -1;
    }
    return static_cast<int>(logic_->buildItem(row));
}

void DetailPageController::scrolled(qreal offset, qreal maxOffset)
{
    if (logic_) {
        // While rows settle to their real heights the view can briefly stand outside its range;
        // such a transient is no scroll of the user's (it would load older messages unasked).
        logic_->onScroll(std::clamp(offset, 0.0, std::max(0.0, maxOffset)), maxOffset);
    }
}

void DetailPageController::scrollDownTapped()
{
    if (logic_) {
        logic_->scrollDownTapped();
    }
}

void DetailPageController::replyTo(int row)
{
    // A row without a message, or no model yet, leaves the reply unchanged.
    if (const MessagePtr message = messages_ ? messages_->messageAt(row) : nullptr) {
        conversation_->setReplyMessage(message);
    }
}

void DetailPageController::quoteTapped(int row)
{
    const MessagePtr message = messages_ ? messages_->messageAt(row) : nullptr;
    if (message && message->quotedMessage) {
        logic_->moveToMessage(*message->quotedMessage);
    }
}

void DetailPageController::textPressed(bool primaryButton)
{
    linkPress_.press(primaryButton, ShellServices::instance().scheduler().nowMs());
}

void DetailPageController::linkActivated(int row, const QString& anchor)
{
    const MessagePtr message = messages_ ? messages_->messageAt(row) : nullptr;
    // Only when linkPress_ accepts this release, measured against the press time recorded by
    // textPressed, is the link followed.
    if (!linkPress_.release(ShellServices::instance().scheduler().nowMs()) || !message) {
        return;
    }
    const QModelIndex index = messages_->index(row);
    // The anchor is resolved against the same displayed text the view linked, so anchor and
    // elements match. A null link opens nothing.
    const QString shown = messages_->data(index, MessageListModel::TextRole).toString();
    const QString link = linkTextAt(generateElements(shown), anchor);
    if (!link.isNull()) {
        launchInBrowser(link, [](const QUrl& target) { return ShellServices::instance().openUrl(target); });
    }
}

int DetailPageController::focusedRow() const
{
    // Gives -1 when nothing is focused or when the focused message is no longer in the model.
    return messages_ && !focusedId_.isEmpty() ? messages_->rowOf(focusedId_) : -1;
}

bool DetailPageController::isBubbleRow(int row) const
{
    // Only received and sent messages take bubble focus; rows of any other kind are skipped by the
    // focus navigation.
    const MessagePtr message = messages_->messageAt(row);
    if (!message) {
        return false;
    }
    const MessageRowKind kind = messageRowKind(*message);
    return kind == MessageRowKind::Received || kind == MessageRowKind::Sent;
}

void DetailPageController::focusBubbleAt(int row, bool reveal)
{
    const MessagePtr message = messages_ ? messages_->messageAt(row) : nullptr;
    const QString id = message ? message->globalID() : QString();
    // A row without a message clears the focus. bubbleFocusMoved is emitted only for a real
    // message and only when reveal is asked for.
    if (id != focusedId_) {
        focusedId_ = id;
        emit focusedRowChanged();
    }
    if (message && reveal) {
        emit bubbleFocusMoved(row);
    }
}

void DetailPageController::bubblesFocused()
{
    // Focus entering the bubble list lands on the newest bubble unless a bubble is already
    // focused.
    if (messages_ && focusedRow() < 0) {
        focusBubbleAt(bubbleFocusTarget(
            BubbleKey::Newest, -1, messages_->rowCount(), [this](int row) { return isBubbleRow(row); }));
    }
}

bool DetailPageController::bubbleKeyPressed(int key, int modifiers)
{
    const int row = focusedRow();
    const MessagePtr message = messages_ ? messages_->messageAt(row) : nullptr;
    FocusedBubble bubble;
    // Without a focused message, bubbleKeyAction receives a default FocusedBubble.
    if (message) {
        bubble = { message->quotedMessage != nullptr, messageMenuEnabled(*message),
            messageMenu(*message).contains(MessageMenuEntry { u"Reply"_qs, MessageAction::Reply }),
            !copyableText(*message).isEmpty() };
    }
    const BubbleKey action = bubbleKeyAction(key, Qt::KeyboardModifiers(modifiers), bubble);
    switch (action) {
    case BubbleKey::None:
        return false;
    case BubbleKey::OpenMenu:
        emit bubbleMenuRequested(row);
        break;
    case BubbleKey::JumpToQuote:
        // The positioned list brings the quoted bubble into view; the focus goes along with it.
        if (const int quoted = logic_->moveToMessage(*message->quotedMessage); quoted >= 0) {
            focusBubbleAt(quoted, false);
        }
        break;
    case BubbleKey::Reply:
        actions_->choose(message->globalID(), static_cast<int>(MessageAction::Reply));
        break;
    case BubbleKey::Copy:
        actions_->choose(message->globalID(), static_cast<int>(MessageAction::CopyText));
        break;
    case BubbleKey::LeaveToComposer:
        emit focusRequested();
        break;
    default:
        focusBubbleAt(
            bubbleFocusTarget(action, row, messages_->rowCount(), [this](int at) { return isBubbleRow(at); }));
        break;
    }
    // Any action other than None consumes the key.
    return true;
}

QString DetailPageController::findFieldText()
{
    return tr("Find in conversation");
}

void DetailPageController::openFindBar()
{
    if (!conversation_) {
        return;
    }
    // The search is created only once per opening; further calls only move the focus back to the
    // find field.
    if (!search_) {
        search_ = std::make_unique<ConversationSearch>(conversation_, MasterController::instance());
        connect(search_.get(), &ConversationSearch::jumpRequested, logic_.get(), &DetailPageLogic::revealRow);
        messages_->setSearch(search_.get());
        emit findBarChanged();
    }
    emit findFieldFocusRequested();
}

void DetailPageController::closeFindBar()
{
    if (!search_) {
        return;
    }
    // The model lets go of the search before it is destroyed, so it never refers to a deleted
    // search.
    messages_->setSearch(nullptr);
    search_.reset();
    emit findBarChanged();
    emit focusRequested();
}

DetailPageController::FindKey DetailPageController::findKeyAction(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is stripped, so keypad Enter behaves like Return. Plain Enter searches
    // older, Shift+Enter newer, and any other modifier does nothing. Escape acts only without
    // modifiers.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::NoModifier) {
            return FindOlder;
        }
        return mods == Qt::ShiftModifier ? FindNewer : FindNone;
    case Qt::Key_Escape:
        return mods == Qt::NoModifier ? FindClose : FindNone;
    default:
        return FindNone;
    }
}

bool DetailPageController::findKeyPressed(int key, int modifiers)
{
    // With no find bar open, no key is consumed.
    if (!search_) {
        return false;
    }
    switch (findKeyAction(key, Qt::KeyboardModifiers(modifiers))) {
    case FindOlder:
        search_->older();
        return true;
    case FindNewer:
        search_->newer();
        return true;
    case FindClose:
        closeFindBar();
        return true;
    default:
        return false;
    }
}

void DetailPageController::menuSelected(int value)
{
    if (logic_) {
        logic_->menuSelected(value);
    }
}

void DetailPageController::avatarTapped()
{
    if (logic_) {
        logic_->avatarTapped();
    }
}

void DetailPageController::confirmClear(bool yes)
{
    if (logic_) {
        logic_->confirmClear(yes);
    }
}

void DetailPageController::closeInfoPanel()
{
    if (logic_) {
        logic_->closeInfoPanel();
    }
}

QString DetailPageController::withHoveredLink(const QString& linkedText, const QString& hoveredAnchor) const
{
    return vexora::withHoveredLink(linkedText, hoveredAnchor);
}

void DetailPageController::textEdited(const QString& text)
{
    setCanSend(vexora::canSend(text));
}

bool DetailPageController::keyPressed(int key, int modifiers, const QString& text)
{
    // From the composer, this moves focus to the newest bubble. With no bubble there the key is
    // handed back, so Tab order goes on.
    if (focusesBubblesFromComposer(key, Qt::KeyboardModifiers(modifiers))) {
        const int newest = bubbleFocusTarget(
            BubbleKey::Newest, -1, messages_ ? messages_->rowCount() : 0, [this](int row) { return isBubbleRow(row); });
        if (newest < 0) {
            return false; // no bubble to go to: Shift+Tab goes on along the Tab order
        }
        focusBubbleAt(newest);
        emit bubbleFocusRequested();
        return true;
    }
    if (composerKeyAction(key, Qt::KeyboardModifiers(modifiers)) != ComposerKey::Send) {
        return false;
    }
    // The key is consumed even when send finds nothing to send.
    send(text);
    return true;
}

bool DetailPageController::send(const QString& text)
{
    const QString trimmed = textToSend(text);
    // textToSend decides what is sent; an empty result, or no conversation, sends nothing and
    // changes no state.
    if (!conversation_ || trimmed.isEmpty()) {
        return false;
    }
    // Read before sending, so the jump to the newest row happens only if the list already had
    // rows.
    const bool hadMessages = conversation_->messageCount() > 0;
    conversation_->sendTextMessage(trimmed);
    // A sent message clears the chosen reply.
    conversation_->setReplyMessage(nullptr);
    emit composerCleared();
    if (hadMessages) {
        emit jumpRequested(0, 0.0);
    }
    setCanSend(false);
    setEmojiPickerShown(false);
    emit focusRequested();
    return true;
}

QString DetailPageController::withEmoji(const QString& text, const QString& emoji)
{
    // Inserting an emoji always enables sending, because the text can no longer be empty.
    setCanSend(true);
    return appendEmoji(text, emoji);
}

void DetailPageController::emojiButtonPressed()
{
    setEmojiPickerShown(!emojiPickerShown_);
    // Closing the picker returns focus to the composer.
    if (!emojiPickerShown_) {
        emit focusRequested();
    }
}

void DetailPageController::setEmojiPickerShown(bool shown)
{
    if (emojiPickerShown_ != shown) {
        emojiPickerShown_ = shown;
        emit emojiPickerShownChanged();
    }
}

void DetailPageController::closeReply()
{
    if (conversation_) {
        conversation_->setReplyMessage(nullptr);
    }
}

DetailPageController::PaneAction DetailPageController::paneKeyAction(
    int key, Qt::KeyboardModifiers modifiers, const PaneState& state)
{
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_PageUp:
        return mods == Qt::NoModifier ? OlderPage : NoAction;
    case Qt::Key_PageDown:
        return mods == Qt::NoModifier ? NewerPage : NoAction;
    case Qt::Key_End:
        return mods == Qt::ControlModifier ? Newest : NoAction;
    case Qt::Key_Escape:
        if (mods != Qt::NoModifier) {
            return NoAction;
        }
        // Escape closes one layer at a time, innermost first. With the picker and a reply both
        // open, the first press closes the picker and the second the reply.
        if (state.emojiPickerShown) {
            return CloseEmojiPicker;
        }
        if (state.hasReply) {
            return CloseReply;
        }
        if (state.messageInfoShown) { // drawn over the information panel
            return CloseMessageInfo;
        }
        if (state.infoPanelShown) {
            return CloseInfoPanel;
        }
        return state.findBarOpen ? CloseFindBar : NoAction;
    default:
        return NoAction;
    }
}

int DetailPageController::paneKeyPressed(int key, int modifiers)
{
    const PaneAction action = paneKeyAction(key, Qt::KeyboardModifiers(modifiers),
        { emojiPickerShown_, hasReply(), messageInfoShown_, infoPanelShown(), findBarOpen() });
    switch (action) {
    case CloseEmojiPicker:
        setEmojiPickerShown(false);
        break;
    case Newest:
        scrollDownTapped();
        break;
    case CloseReply:
        closeReply();
        break;
    case CloseMessageInfo:
        // A null message closes the message info through the conversation's stream.
        conversation_->showMessageInfo(nullptr);
        break;
    case CloseInfoPanel:
        closeInfoPanel();
        break;
    case CloseFindBar:
        closeFindBar();
        break;
    default:
        break;
    }
    // The action goes back to QML as its enum value; NoAction tells the caller the key was not
    // used.
    return action;
}

qreal DetailPageController::pagedContentY(qreal contentY, qreal viewHeight, qreal minY, qreal maxY, int pages) const
{
    constexpr qreal pageShare = 0.9;
    // Example: contentY 100, viewHeight 500 and pages -1 give 100 - 450 = -350, clamped to minY 0.
    // max(minY, maxY) keeps the clamp valid when the content is shorter than the view.
    return std::clamp(contentY + pages * viewHeight * pageShare, minY, std::max(minY, maxY));
}

void DetailPageController::setCanSend(bool can)
{
    if (canSend_ != can) {
        canSend_ = can;
        emit canSendChanged();
    }
}

} // namespace vexora
