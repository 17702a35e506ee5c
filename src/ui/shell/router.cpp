/*
 * Keeps the stack of routes above the home screen for QML: right-pane routes (the empty notice or
 * one conversation) and the contacts or settings page shown over the master column. The property
 * readers scan the stack, taking the topmost pane route for the right pane and checking anywhere
 * in the stack for the master pages. Every mutator edits routes_ and then emits routesChanged.
 * openConversation and both pops also keep MasterController's current conversation in step with
 * what the stack shows, emitting currentConversationChanged when it moves. replaceWithQrScreen
 * empties the stack and raises a generation counter for QML to react to.
 */
#include "shell/router.h"

#include "session/master_controller.h"
#include "util/log.h"

#include <QDebug>

#include <algorithm>

namespace vexora {

namespace {

// Values stored in Route::kind; the header's conversationOpen compares paneKind with the literal
// "conversation", so conversationPane must keep that exact text or conversationOpen stays false.
const QString contactPageRoute = u"/ContactPage"_qs;
const QString settingsPageRoute = u"/SettingsPage"_qs;
// Never stored as a route: pushNamed turns this name into replaceWithQrScreen.
const QString qrScreenRoute = u"/QRScreenA"_qs;
const QString initialPane = u"initial"_qs;
const QString conversationPane = u"conversation"_qs;

// The pages shown over the master column rather than in the right pane.
bool isMasterPage(const QString& kind)
{
    return kind == contactPageRoute || kind == settingsPageRoute;
}

} // namespace

// True when the contact page is anywhere in the stack, not only on top.
bool Router::contactPageOpen() const
{
    return std::any_of(routes_.cbegin(), routes_.cend(), [](const Route& r) { return r.kind == contactPageRoute; });
}

bool Router::settingsPageOpen() const
{
    return std::any_of(routes_.cbegin(), routes_.cend(), [](const Route& r) { return r.kind == settingsPageRoute; });
}

// Walks from newest to oldest and skips master pages, so a page over the master column leaves the
// pane below it showing. Example: routes [conversation A, /SettingsPage] gives A; [/ContactPage]
// alone gives nullptr. The pointer is into routes_ and is valid only until the list next changes.
const Router::Route* Router::topPane() const
{
    for (auto it = routes_.crbegin(); it != routes_.crend(); ++it) {
        if (!isMasterPage(it->kind)) {
            return &*it;
        }
    }
    return nullptr;
}

// Empty when there is no pane route, as after popToHome or with only a master page open; the uid
// and title readers below follow the same rule.
QString Router::paneKind() const
{
    const Route* pane = topPane();
    return pane ? pane->kind : QString();
}

QString Router::paneUid() const
{
    const Route* pane = topPane();
    return pane ? pane->uid : QString();
}

QString Router::paneTitle() const
{
    const Route* pane = topPane();
    return pane ? pane->title : QString();
}

// Any name other than the two master pages and the QR route is logged and dropped without a
// signal.
void Router::pushNamed(const QString& name)
{
    if (name == qrScreenRoute) {
        replaceWithQrScreen();
        return;
    }
    if (!isMasterPage(name)) {
        qCInfo(lcUi).noquote() << u"Unknown route "_qs + name;
        return;
    }
    // One page over the master column at a time: the new one takes the place of the other.
    routes_.removeIf([](const Route& route) { return isMasterPage(route.kind); });
    routes_.append(Route { name, {}, {} });
    emit routesChanged();
}

// Appends without removing anything, so each call stacks another initial route; being the newest
// pane route, it covers any conversation below it until popped.
void Router::showInitialPane()
{
    routes_.append(Route { initialPane, {}, {} });
    emit routesChanged();
}

// A null conversation is ignored with no signal. Otherwise every route, master pages included, is
// dropped and the stack holds exactly this one conversation route.
void Router::openConversation(const ConversationPtr& conversation)
{
    if (!conversation) {
        return;
    }
    // Set before either signal, so handlers of both already see the new conversation.
    MasterController::instance().currentConversation = conversation;
    routes_.clear();
    qCInfo(lcUi).noquote() << u"Selected conversation "_qs + conversation->uid;
    routes_.append(Route { conversationPane, conversation->uid, conversation->name });
    emit routesChanged();
    emit currentConversationChanged();
}

// Removing the top can uncover a different pane or none, so the current conversation is checked
// afterwards. Example: [conversation A, /ContactPage] becomes [conversation A]; A is still on the
// stack and stays current.
void Router::pop()
{
    if (routes_.isEmpty()) {
        return;
    }
    routes_.removeLast();
    emit routesChanged();
    releaseHiddenConversation();
}

// Does nothing, not even a signal, on an empty stack; otherwise the current conversation is always
// released, since no route remains.
void Router::popToHome()
{
    if (routes_.isEmpty()) {
        return;
    }
    routes_.clear();
    emit routesChanged();
    releaseHiddenConversation();
}

// Checks the whole stack, not just the top pane, so a conversation covered by an initial route
// still counts as shown and stays current.
void Router::releaseHiddenConversation()
{
    // A conversation no pane shows is no longer the open one: its row loses the highlight, its
    // badge counts again and its messages raise notifications again.
    ConversationPtr& current = MasterController::instance().currentConversation;
    // Matches by uid, so a route counts for the current conversation even if it was added for a
    // different ConversationPtr with the same uid.
    const bool shown = current && std::any_of(routes_.cbegin(), routes_.cend(), [&current](const Route& route) {
        return route.kind == conversationPane && route.uid == current->uid;
    });
    if (current && !shown) {
        current.reset();
        emit currentConversationChanged();
    }
}

// popToHome runs first, so the conversation is released and routesChanged sent (only when the
// stack was not empty) before the generation signal. The counter only grows, so QML sees a new
// value on each call even when the stack was already empty.
void Router::replaceWithQrScreen()
{
    popToHome();
    ++qrScreenGeneration_;
    emit qrScreenGenerationChanged();
}

} // namespace vexora
