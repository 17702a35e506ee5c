/*
 * Backs the QML conversation pane. setUid binds it to a conversation, builds the page logic,
 * message list model and message actions for it, and relays their signals as its own. The other
 * methods forward user input: scroll offsets, quote and link taps, menu choices, composer keys and
 * sends go to the page logic or the conversation, and the getters read title, reply and menu state
 * from them. The page's own state is whether message info is shown, the link press timing and
 * whether the composer text can be sent. page_ and messages_ stay null until a known uid is set,
 * which is why many entry points check them first.
 */
#include "conversation/conversation_page.h"

#include "conversation/bubble_layout.h"
#include "conversation/composer_logic.h"
#include "models/shell_services.h"
#include "session/master_controller.h"
#include "util/auto_link.h"

#include <algorithm>

namespace vexora {

ConversationPage::ConversationPage(QObject* parent)
    : QObject(parent)
{
}

ConversationPage::~ConversationPage() = default;

QString ConversationPage::uid() const
{
    return conversation_ ? conversation_->uid : QString();
}

void ConversationPage::setUid(const QString& uid)
{
    if (conversation_ && conversation_->uid == uid) {
        return;
    }
    ConversationPtr conversation = Conversation::findByUID(uid);
    // An unknown uid leaves the page bound to whatever conversation it already had.
    if (!conversation) {
        return;
    }
    conversation_ = conversation;
    auto& controller = MasterController::instance();
    // The page logic, model and actions are rebuilt for each conversation. Replacing the
    // unique_ptrs destroys the previous ones together with their connections to this object.
    page_ = std::make_unique<DetailPageLogic>(conversation_, controller);
    messages_ = std::make_unique<MessageListModel>(conversation_);
    actions_ = std::make_unique<MessageActions>(conversation_, controller);
    connect(page_.get(), &DetailPageLogic::pageChanged, this, &ConversationPage::pageChanged);
    connect(page_.get(), &DetailPageLogic::loadingChanged, this, &ConversationPage::loadingChanged);
    connect(page_.get(), &DetailPageLogic::scrollDownShownChanged, this, &ConversationPage::scrollDownShownChanged);
    connect(page_.get(), &DetailPageLogic::infoPanelShownChanged, this, &ConversationPage::infoPanelShownChanged);
    connect(page_.get(), &DetailPageLogic::highlightChanged, messages_.get(), &MessageListModel::setHighlightedIndex);
    connect(page_.get(), &DetailPageLogic::jumpRequested, this, &ConversationPage::jumpRequested);
    connect(
        page_.get(), &DetailPageLogic::clearConfirmationRequested, this, &ConversationPage::clearConfirmationRequested);
    connect(conversation_.get(), &Conversation::replyStream, this, &ConversationPage::replyChanged);
    connect(conversation_.get(), &Conversation::messageInfoStream, this,
        [this](const MessagePtr& message) { messageInfoShown_ = message != nullptr; });
    connect(conversation_.get(), &Conversation::textFieldFocusStream, this, &ConversationPage::focusRequested);
    // The phone's roster carries the mute state, and announces itself on the list's stream only.
    connect(&Conversation::registry(), &ConversationRegistry::convStream, this, &ConversationPage::pageChanged);
    emit openedChanged();
    // A reply chosen before the conversation was left is still set: its box shows again.
    emit replyChanged();
    // open is called last, after every connection is in place, so any signal it emits reaches the
    // page.
    page_->open();
}

QString ConversationPage::title() const
{
    return conversation_ ? conversation_->name : QString();
}

bool ConversationPage::isGroup() const
{
    return conversation_ && conversation_->isGroup;
}

QString ConversationPage::profileUrl() const
{
    return conversation_ ? conversation_->profileUrl.value_or(QString()) : QString();
}

QVariantList ConversationPage::menuEntries() const
{
    QVariantList entries;
    if (page_) {
        for (const auto& entry : page_->menuEntries()) {
            entries.append(QVariantMap { { u"label"_qs, entry.label }, { u"value"_qs, entry.value } });
        }
    }
    return entries;
}

bool ConversationPage::hasReply() const
{
    return conversation_ && conversation_->replyMessage;
}

QString ConversationPage::replySender() const
{
    return hasReply() ? conversation_->replyMessage->senderName : QString();
}

QString ConversationPage::replyText() const
{
    return hasReply() ? replyPreviewText(*conversation_->replyMessage) : QString();
}

QColor ConversationPage::replySenderColor() const
{
    return senderColor(replySender());
}

int ConversationPage::itemBuilt(int row)
{
    // Rows outside the conversation's current messages, and any row before a conversation is
    // bound, answer -1. conversation_ is always set whenever page_ is.
    if (!page_ || row < 0 || row >= conversation_->messageCount()) {
        return -1;
    }
    return static_cast<int>(page_->buildItem(row));
}

void ConversationPage::scrolled(qreal offset, qreal maxOffset)
{
    // For example, offset -12 with maxOffset 500 is passed on as 0. A negative maxOffset narrows
    // the range to [0, 0], and std::max keeps that range valid for std::clamp.
    if (page_) {
        // While rows settle to their real heights the view can briefly stand outside its range;
        // such a transient is no scroll of the user's (it would load older messages unasked).
        page_->onScroll(std::clamp(offset, 0.0, std::max(0.0, maxOffset)), maxOffset);
    }
}

void ConversationPage::scrollDownTapped()
{
    if (page_) {
        page_->scrollDownTapped();
    }
}

void ConversationPage::replyTo(int row)
{
    if (const MessagePtr message = messages_ ? messages_->messageAt(row) : nullptr) {
        conversation_->setReplyMessage(message);
    }
}

void ConversationPage::quoteTapped(int row)
{
    const MessagePtr message = messages_ ? messages_->messageAt(row) : nullptr;
    if (message && message->quotedMessage) {
        page_->moveToMessage(*message->quotedMessage);
    }
}

void ConversationPage::textPressed(bool primaryButton)
{
    linkPress_.press(primaryButton, ShellServices::instance().scheduler().nowMs());
}

void ConversationPage::linkActivated(int row, const QString& anchor)
{
    const MessagePtr message = messages_ ? messages_->messageAt(row) : nullptr;
    // linkPress_ judges this release against the press recorded by textPressed. A release it
    // rejects, or a row without a message, opens nothing.
    if (!linkPress_.release(ShellServices::instance().scheduler().nowMs()) || !message) {
        return;
    }
    const QModelIndex index = messages_->index(row);
    const QString shown = messages_->data(index, MessageListModel::TextRole).toString();
    // The anchor is resolved against elements regenerated from the row's displayed text, so the
    // link found is the one that was drawn; a null result means the anchor matched no link.
    const QString link = linkTextAt(generateElements(shown), anchor);
    if (!link.isNull()) {
        // Links open through the shell services instead of the desktop default that
        // launchInBrowser would otherwise use.
        launchInBrowser(link, [](const QUrl& target) { return ShellServices::instance().openUrl(target); });
    }
}

void ConversationPage::menuSelected(int value)
{
    if (page_) {
        page_->menuSelected(value);
    }
}

void ConversationPage::confirmClear(bool yes)
{
    if (page_) {
        page_->confirmClear(yes);
    }
}

void ConversationPage::closeInfoPanel()
{
    if (page_) {
        page_->closeInfoPanel();
    }
}

void ConversationPage::textEdited(const QString& text)
{
    setCanSend(vexora::canSend(text));
}

bool ConversationPage::keyPressed(int key, int modifiers, const QString& text)
{
    // Only a key combination the composer maps to Send is consumed; everything else returns false
    // so the field handles it.
    if (composerKeyAction(key, Qt::KeyboardModifiers(modifiers)) != ComposerKey::Send) {
        return false;
    }
    send(text);
    return true;
}

bool ConversationPage::send(const QString& text)
{
    const QString trimmed = textToSend(text);
    if (!conversation_ || trimmed.isEmpty()) {
        return false;
    }
    // Whether there were messages is read before sending, so the first message of an empty
    // conversation triggers no jump.
    const bool hadMessages = conversation_->messageCount() > 0;
    conversation_->sendTextMessage(trimmed);
    conversation_->setReplyMessage(nullptr);
    emit composerCleared();
    if (hadMessages) {
        emit jumpRequested(0, 0.0);
    }
    setCanSend(false);
    emit focusRequested();
    return true;
}

QString ConversationPage::withEmoji(const QString& text, const QString& emoji)
{
    // Appending an emoji always leaves sendable text, so sending is enabled without checking the
    // text.
    setCanSend(true);
    return appendEmoji(text, emoji);
}

void ConversationPage::closeReply()
{
    if (conversation_) {
        conversation_->setReplyMessage(nullptr);
    }
}

ConversationPage::PaneAction ConversationPage::paneKeyAction(
    int key, Qt::KeyboardModifiers modifiers, const PaneState& state)
{
    // The keypad flag is dropped so keys on the numeric keypad count the same as the main ones.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_PageUp:
        return mods == Qt::NoModifier ? OlderPage : NoAction;
    case Qt::Key_PageDown:
        return mods == Qt::NoModifier ? NewerPage : NoAction;
    case Qt::Key_End:
        return mods == Qt::ControlModifier ? Newest : NoAction;
    case Qt::Key_Escape:
        // Escape closes one thing at a time, in this order: emoji picker, reply box, message info,
        // information panel. For example, with a reply and the information panel both open, the
        // first Escape closes only the reply.
        if (mods != Qt::NoModifier) {
            return NoAction;
        }
        if (state.emojiPickerShown) {
            return CloseEmojiPicker;
        }
        if (state.hasReply) {
            return CloseReply;
        }
        if (state.messageInfoShown) { // drawn over the information panel
            return CloseMessageInfo;
        }
        return state.infoPanelShown ? CloseInfoPanel : NoAction;
    default:
        return NoAction;
    }
}

int ConversationPage::paneKeyPressed(int key, int modifiers, bool emojiPickerShown)
{
    const PaneAction action = paneKeyAction(
        key, Qt::KeyboardModifiers(modifiers), { emojiPickerShown, hasReply(), messageInfoShown_, infoPanelShown() });
    // OlderPage, NewerPage and CloseEmojiPicker need nothing here; they reach the caller only
    // through the returned value.
    switch (action) {
    case Newest:
        scrollDownTapped();
        break;
    case CloseReply:
        closeReply();
        break;
    case CloseMessageInfo:
        // messageInfoShown_ becomes true only through the conversation's connection, so
        // conversation_ is set whenever this case is chosen.
        conversation_->showMessageInfo(nullptr);
        break;
    case CloseInfoPanel:
        closeInfoPanel();
        break;
    default:
        break;
    }
    return action;
}

qreal ConversationPage::pagedContentY(qreal contentY, qreal viewHeight, qreal minY, qreal maxY, int pages) const
{
    constexpr qreal pageShare = 0.9;
    // Each page moves 90% of the view height. With contentY 100, viewHeight 500 and pages -1 the
    // target is -350, which is clamped up to minY. std::max keeps the range valid when maxY lies
    // below minY.
    return std::clamp(contentY + pages * viewHeight * pageShare, minY, std::max(minY, maxY));
}

void ConversationPage::setCanSend(bool can)
{
    if (canSend_ != can) {
        canSend_ = can;
        emit canSendChanged();
    }
}

} // namespace vexora
