/*
 * Drives one open conversation page from the screen's events. open() sends the first requests to
 * the phone through the controller's request maker and starts the periodic timers. Building rows
 * and scrolling mark the conversation read or ask for older messages, and menu choices become
 * conversation actions. The loading flag is raised here when older messages are asked for; after
 * that it follows only the conversation's olderMessagesLoadingChanged signal, which also emits
 * pageChanged. Each setter emits only on a real change, except the highlight, which emits every
 * time.
 */
#include "conversation/detail_page_logic.h"

#include "session/master_controller.h"
#include "session/request_maker.h"

namespace vexora {

namespace {

using namespace std::chrono_literals;

// How often, while the page is open, the phone is asked to check this conversation's integrity.
constexpr Millis integrityInterval = 30s;
// Period of the timer that clears the unread state after opening an unread conversation that is
// the controller's current one.
constexpr Millis unreadInterval = 5s;
// How long a revealed row stays highlighted before the highlight goes back to -1.
constexpr Millis highlightDuration = 1s;

} // namespace

DetailPageLogic::DetailPageLogic(ConversationPtr conversation, MasterController& controller, QObject* parent)
    : QObject(parent)
    , conversation_(std::move(conversation))
    , controller_(controller)
{
    // From here on loading_ follows what the conversation reports; onScroll only ever sets it to
    // true.
    connect(
        conversation_.get(), &Conversation::olderMessagesLoadingChanged, this, &DetailPageLogic::onConversationChanged);
}

DetailPageLogic::~DetailPageLogic() = default;

void DetailPageLogic::open()
{
    auto& requests = controller_.requestMaker();
    // Asks for the newest messages, passing the scheduler's current time and no anchor message.
    requests.requestMoreMessagesFor(*conversation_, controller_.scheduler().nowMs(), std::nullopt);
    // The timers are members, so each repeating lambda that captures this goes with this object.
    integrityTimer_.startPeriodic(controller_.scheduler(), integrityInterval,
        [this] { controller_.requestMaker().requestIntegrityCheck(*conversation_); });
    // Only the controller's current conversation is marked read. That path returns early, so an
    // unread group is not asked for its details here; menuSelected asks later.
    if (conversation_->unreadCount > 0 && controller_.currentConversation == conversation_) {
        requests.sendReadConversationAction(*conversation_);
        // Every 5 s, for as long as the timer runs, both clearUnread and the count field are
        // reset.
        unreadTimer_.startPeriodic(controller_.scheduler(), unreadInterval, [this] {
            conversation_->clearUnread(conversation_->uid);
            conversation_->unreadCount = 0;
        });
        return;
    }
    // A group whose details have not arrived is asked for them on opening.
    if (conversation_->isGroup && !conversation_->groupDetail) {
        requests.actionFromDesktop(*conversation_, nullptr, ConversationAction::GroupDetail);
    }
}

DetailPageLogic::ItemKind DetailPageLogic::itemKind(const Message& message)
{
    return messageRowKind(message);
}

DetailPageLogic::ItemKind DetailPageLogic::buildItem(qsizetype index)
{
    // Building any row while messages are unread sends the read action and zeroes the count.
    // Because the count is now 0, later rows send nothing.
    if (conversation_->unreadCount > 0) {
        controller_.requestMaker().sendReadConversationAction(*conversation_);
        conversation_->unreadCount = 0;
        conversation_->notifyConversationChanged();
    }
    // messageAt is dereferenced unchecked, so index must be a held row.
    return itemKind(*conversation_->messageAt(index));
}

void DetailPageLogic::onScroll(double offset, double maxOffset)
{
    // Arriving at the oldest end counts even after less than a step: the view stops there, and a
    // last short move would otherwise leave the older messages unasked for.
    const bool arrivedAtOldestEnd = offset >= maxOffset && offset > lastScrollOffset_;
    // The offset grows toward older messages. With scrollStep 20 and a last offset of 0, offsets 5
    // and 15 change nothing. At 20 the offset is recorded, and if 20 is maxOffset and nothing is
    // loading, older messages are asked for once.
    if (offset - lastScrollOffset_ >= scrollStep || arrivedAtOldestEnd) {
        lastScrollOffset_ = offset;
        // loading_ stays true until the conversation reports otherwise, so staying at the oldest
        // end sends one request, not one per event.
        if (!loading_ && offset >= maxOffset) {
            setLoading(true);
            controller_.requestMaker().requestOlderMessagesFor(*conversation_);
            conversation_->notifyOlderMessagesLoading();
        }
    }
    // A full step back toward the newest end also moves the reference, so the next older step is
    // measured from there.
    if (lastScrollOffset_ - offset >= scrollStep) {
        lastScrollOffset_ = offset;
    }
    // The button shows on the live offset past 10 but hides on the recorded offset below 10, so
    // hiding can lag by up to a step.
    if (offset > scrollDownThreshold && !scrollDownShown_) {
        setScrollDownShown(true);
    } else if (lastScrollOffset_ < scrollDownThreshold) {
        setScrollDownShown(false);
    }
}

void DetailPageLogic::scrollDownTapped()
{
    // Row 0 at alignment 0 puts the newest message at the newest end of the viewport.
    emit jumpRequested(0, 0.0);
    setScrollDownShown(false);
}

int DetailPageLogic::moveToMessage(const Message& quoted)
{
    // Linear search by uuid through the held messages; the first match wins.
    for (qsizetype i = 0; i < conversation_->messageCount(); ++i) {
        if (conversation_->messageAt(i)->uuid() == quoted.uuid()) {
            const int index = static_cast<int>(i);
            revealRow(index);
            return index;
        }
    }
    // Not held: older messages up to the quoted uuid are asked for, and -1 tells the caller no
    // jump happened.
    controller_.requestMaker().requestOlderMessagesFor(*conversation_, quoted.uuid());
    return -1;
}

void DetailPageLogic::revealRow(int index)
{
    emit jumpRequested(index, quoteAlignment);
    setHighlight(index);
    setScrollDownShown(true);
    // Starts a one-second timer that sets the highlight back to -1.
    highlightTimer_.startSingleShot(controller_.scheduler(), highlightDuration, [this] { setHighlight(-1); });
}

QList<DetailPageLogic::MenuEntry> DetailPageLogic::menuEntries() const
{
    // Three entries in a fixed order: the info entry for a group or a contact, clear, then mute,
    // whose label follows the current mute state.
    QList<MenuEntry> entries;
    entries.append(conversation_->isGroup ? MenuEntry { u"Group Info"_qs, GroupInfo }
                                          : MenuEntry { u"Contact Info"_qs, ContactInfo });
    entries.append({ u"Clear Messages"_qs, ClearMessages });
    entries.append({ conversation_->isMute ? u"UnMute Chat"_qs : u"Mute Chat"_qs, MuteToggle });
    return entries;
}

void DetailPageLogic::menuSelected(int value)
{
    switch (value) {
    case GroupInfo:
        // Opening an unread group asks for no details; without them the panel would wait for ever.
        if (conversation_->isGroup && !conversation_->groupDetail) {
            controller_.requestMaker().actionFromDesktop(*conversation_, nullptr, ConversationAction::GroupDetail);
        }
        setInfoPanelShown(true);
        break;
    case ContactInfo:
        setInfoPanelShown(true);
        break;
    case ClearMessages:
        // Clearing only asks the screen for confirmation; the action is sent by confirmClear.
        emit clearConfirmationRequested();
        break;
    case MuteToggle:
        // One action for both ways; menuEntries' label shows which way it goes.
        controller_.requestMaker().actionFromDesktop(*conversation_, nullptr, ConversationAction::MuteConversation);
        break;
    default:
        break;
    }
}

void DetailPageLogic::avatarTapped()
{
    // Routing through menuSelected means a group without details is asked for them here too.
    menuSelected(conversation_->isGroup ? GroupInfo : ContactInfo);
}

void DetailPageLogic::confirmClear(bool yes)
{
    if (yes) {
        controller_.requestMaker().actionFromDesktop(*conversation_, nullptr, ConversationAction::ClearHistory);
    }
}

void DetailPageLogic::closeInfoPanel()
{
    setInfoPanelShown(false);
}

void DetailPageLogic::onConversationChanged(bool olderMessagesLoading)
{
    setLoading(olderMessagesLoading);
    emit pageChanged();
}

void DetailPageLogic::setLoading(bool loading)
{
    // Emitting only on change keeps repeated scroll events from re-signalling the screen.
    if (loading_ != loading) {
        loading_ = loading;
        emit loadingChanged(loading);
    }
}

void DetailPageLogic::setScrollDownShown(bool shown)
{
    if (scrollDownShown_ != shown) {
        scrollDownShown_ = shown;
        emit scrollDownShownChanged(shown);
    }
}

void DetailPageLogic::setInfoPanelShown(bool shown)
{
    if (infoPanelShown_ != shown) {
        infoPanelShown_ = shown;
        emit infoPanelShownChanged(shown);
    }
}

void DetailPageLogic::setHighlight(int index)
{
    // No change check, so re-highlighting the same row emits again.
    highlighted_ = index;
    emit highlightChanged(index);
}

} // namespace vexora
