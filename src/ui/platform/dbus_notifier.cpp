/*
 * Sends each new-message notification as an asynchronous Notify call to the freedesktop
 * notification service, without blocking for the reply. A watcher owned by the notifier logs an
 * error reply and then deletes itself.
 */
#include "platform/dbus_notifier.h"

#include "util/log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QUuid>
#include <QVariantMap>

namespace vexora {

namespace {

const QString service = u"org.freedesktop.Notifications"_qs;
const QString path = u"/org/freedesktop/Notifications"_qs;
// Expiry chosen by the server.
constexpr int defaultTimeout = -1;

} // namespace

DbusNotifier::DbusNotifier(QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , connection_(std::move(connection))
{
}

void DbusNotifier::showNotificationsWithThreadIdentifier(const QString& text)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, u"Notify"_qs);
    const QVariantMap hints {
        { u"desktop-entry"_qs, u"vexora-desktop"_qs },
        { u"category"_qs, u"im.received"_qs },
        // Each notification is its own, never a replacement of an earlier one.
        { u"x-vexora-id"_qs, QUuid::createUuid().toString(QUuid::WithoutBraces) },
    };
    // The arguments follow Notify's order: application name, a replaces id of 0 so a new
    // notification is made, icon, the given text as summary, a fixed body, no actions, the hints
    // and the timeout.
    call << u"Vexora"_qs << 0U << u"vexora-desktop"_qs << text << u"You have a new message"_qs << QStringList() << hints
         << defaultTimeout;
    // The watcher is parented to the notifier, so it is also freed if the notifier goes away
    // before the reply arrives.
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    // The lambda captures nothing, so it never touches the notifier's members.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            qCInfo(lcPlatform).noquote() << u"Could not show a notification: "_qs + reply.error().message();
        }
        finished->deleteLater();
    });
}

} // namespace vexora
