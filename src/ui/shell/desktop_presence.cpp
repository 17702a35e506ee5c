/*
 * Keeps the tray badge and the launcher count in step with the conversation registry. Through an
 * event filter on the window, it turns a close into a hide when there is a tray and the setting
 * asks for it. The tray's requests reach the window through showWindow and toggleWindow.
 */
#include "shell/desktop_presence.h"

#include "model/conversation.h"
#include "platform/launcher_entry.h"
#include "platform/tray_icon.h"
#include "rules/window.h"
#include "shell/user_settings.h"

#include <QEvent>

namespace vexora {

DesktopPresence::DesktopPresence(
    QWindow& window, TrayIcon* tray, LauncherEntry& launcher, const UserSettings& settings, QObject* parent)
    : QObject(parent)
    , window_(&window)
    , tray_(tray)
    , launcher_(launcher)
    , settings_(settings)
{
    window.installEventFilter(this);
    connect(&Conversation::registry(), &ConversationRegistry::convStream, this, &DesktopPresence::refreshCount);
    if (tray_) {
        connect(tray_, &TrayIcon::toggleRequested, this, &DesktopPresence::toggleWindow);
        connect(tray_, &TrayIcon::showRequested, this, &DesktopPresence::showWindow);
        tray_->show();
    }
    refreshCount();
}

DesktopPresence::~DesktopPresence()
{
    // The window may already be destroyed, in which case the QPointer is null.
    if (window_) {
        window_->removeEventFilter(this);
    }
}

bool DesktopPresence::closeHidesWindow() const
{
    return tray_ && settings_.closeToTray();
}

bool DesktopPresence::startsHidden(const QStringList& arguments, bool trayAvailable)
{
    // mid(1) skips the program name, so {"vexora", "--hidden"} starts hidden with a tray, but not
    // without one.
    return trayAvailable && arguments.mid(1).contains(u"--hidden"_qs);
}

void DesktopPresence::showWindow()
{
    if (!window_) {
        return;
    }
    window_->show();
    window_->raise();
    window_->requestActivate();
}

void DesktopPresence::toggleWindow()
{
    if (window_ && window_->isVisible()) {
        window_->hide();
    } else {
        showWindow();
    }
}

bool DesktopPresence::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Close && closeHidesWindow()) {
        // Ignoring the event and returning true keeps Qt from closing the window, which is only
        // hidden.
        event->ignore();
        window_->hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void DesktopPresence::refreshCount()
{
    const qint64 unread = display::unreadCount(Conversation::all());
    // The launcher gets the raw count, while the tray gets the capped text, such as "99+".
    launcher_.setCount(unread);
    if (tray_) {
        tray_->setBadge(display::trayBadgeText(unread));
    }
}

} // namespace vexora
