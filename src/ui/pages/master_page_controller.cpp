/*
 * Drives the master page from the session and the shell. The constructor builds the menu labels
 * once, with a version label added only when the app version is known. It then keeps `peerOnline_`
 * in step with the session's peer-status stream. QML assigns the router and the conversation list,
 * and `componentComplete` shows the first pane through that router. Menu choices go through
 * `choiceAction`, and a logout tears the session down in a fixed order before the QR screen
 * replaces the stack.
 */
#include "pages/master_page_controller.h"

#include "media/content_checks.h"
#include "platform/thumbnail_image_provider.h"
#include "rules/window.h"
#include "session/master_controller.h"
#include "shell/color_schemes.h"
#include "shell/positioned_list.h"
#include "shell/shell_services.h"
#include "transfer/transfer_session.h"
#include "util/log.h"

#include <QDebug>

namespace vexora {

MasterPageController::MasterPageController(QObject* parent)
    : QObject(parent)
    , menuItems_(display::menuItems(
          ShellServices::instance().appVersion.isEmpty() ? QString() : u"v"_qs + ShellServices::instance().appVersion))
{
    // Any nonzero status counts as online. The signal fires only when that flips, so a repeated
    // value does not redraw the light.
    connect(&MasterController::instance(), &MasterController::peerStatusStream, this, [this](int value) {
        const bool online = value != 0;
        if (online != peerOnline_) {
            peerOnline_ = online;
            emit peerOnlineChanged();
        }
    });
    // A scheme change reuses `peerOnlineChanged`, so QML re-reads the light's color and the rest
    // of its look.
    connect(&ColorSchemes::instance(), &ColorSchemes::changed, this, &MasterPageController::peerOnlineChanged);
}

bool MasterPageController::updateAvailable() const
{
    // This is read from the session's access info on each call, not cached here.
    return MasterController::instance().accessInfo.updateAvailable;
}

void MasterPageController::setRouter(Router* router)
{
    // Assigning the same router again emits nothing.
    if (router_ != router) {
        router_ = router;
        emit routerChanged();
    }
}

void MasterPageController::setConversations(ConversationListModel* conversations)
{
    if (conversations_ != conversations) {
        conversations_ = conversations;
        emit conversationsChanged();
    }
}

void MasterPageController::componentComplete()
{
    // QML calls this after it has assigned the declared properties, so a router set in QML is
    // present here. Without one, no pane is shown.
    if (router_) {
        router_->showInitialPane();
    }
}

void MasterPageController::checkPeerConnectionStatus()
{
    qCInfo(lcUi).noquote() << u"checkPeerConnectionStatus"_qs;
    MasterController::instance().checkPeerConnectionStatus();
}

void MasterPageController::choiceAction(const QString& label)
{
    // The labels are matched exactly. Any other label does nothing, and "Settings" also does
    // nothing while no router is set.
    if (label == u"Logout") {
        logout();
    } else if (label == u"Settings" && router_) {
        router_->pushNamed(u"/SettingsPage"_qs);
    }
}

void MasterPageController::openContactPage()
{
    if (router_) {
        router_->pushNamed(u"/ContactPage"_qs);
    }
}

void MasterPageController::openDownloads()
{
    ShellServices::instance().openDownloadsPage();
}

void MasterPageController::logout()
{
    MasterController& session = MasterController::instance();
    // The connection closes first, so nothing from the old pairing arrives while its state is
    // being cleared.
    session.closeConnection();
    if (conversations_) {
        conversations_->clear();
    }
    Conversation::clear();
    // A conversation of the old pairing must not look open to the next one.
    session.currentConversation.reset();
    // Nor where its lists were scrolled to.
    ScrollablePositionedList::forgetSavedPositions();

    // The workers stop before the secrets they hold copies of are overwritten.
    forgetTransfers(session);
    session.forgetPairing();
    ThumbnailImageProvider::clear();
    ContentChecks::instance().forget();
    if (router_) {
        // The QR screen replaces the stack, so there is no back step into the logged-out pages.
        router_->replaceWithQrScreen();
    }
}

} // namespace vexora
