/*
 * Publishes the launcher count for one desktop entry as a Unity LauncherEntry Update signal, sent
 * only when the count differs from the last one sent.
 */
#include "platform/launcher_entry.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace vexora {

LauncherEntry::LauncherEntry(QDBusConnection bus, QString desktopId)
    : bus_(std::move(bus))
    , appUri_(u"application://"_qs + desktopId)
{
}

void LauncherEntry::setCount(qint64 count)
{
    // Negative counts are clamped to 0.
    count = std::max<qint64>(count, 0);
    // sentCount_ starts at -1, so even a first count of 0 is sent. Nothing is recorded while the
    // bus is disconnected.
    if (count == sentCount_ || !bus_.isConnected()) {
        return;
    }
    sentCount_ = count;
    QDBusMessage update
        = QDBusMessage::createSignal(QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName), u"Update"_qs);
    const QVariantMap properties {
        { u"count"_qs, QVariant::fromValue(count) },
        { u"count-visible"_qs, count > 0 },
    };
    update << appUri_ << properties;
    bus_.send(update);
}

} // namespace vexora
