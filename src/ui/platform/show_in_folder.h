#pragma once

#include <QDBusConnection>
#include <QString>

namespace vexora {

// Shows the file at `path` selected in the desktop's file manager through the freedesktop
// org.freedesktop.FileManager1 ShowItems call on `bus`; where no file manager answers it, opens
// the containing folder with the desktop's default application instead. Never blocks on the bus.
void showInFolder(const QString& path, const QDBusConnection& bus = QDBusConnection::sessionBus());

} // namespace vexora
