#include "platform/tray_notifier.h"

#include "rules/palette.h"

#include <QIcon>
#include <QPixmap>

namespace vexora {

TrayNotifier::TrayNotifier(QObject* parent)
    : QObject(parent)
{
    // The tray shows no message for an icon it cannot show: the brand colour stands in.
    QPixmap mark(32, 32);
    mark.fill(currentPalette().accent);
    tray_.setIcon(QIcon(mark));
    tray_.setToolTip(u"Vexora"_qs);
    tray_.show();
}

void TrayNotifier::showNotificationsWithThreadIdentifier(const QString& text)
{
    tray_.showMessage(text, u"You have a new message"_qs, QSystemTrayIcon::Information);
}

} // namespace vexora
