#pragma once

#include <QDBusConnection>
#include <QString>

namespace vexora {

// The count docks and KDE's task manager draw on the launcher: the Unity launcher-entry signal
// on the session bus, which any of them may read. Nobody answers it, so sending costs nothing
// where no launcher listens.
class LauncherEntry {
public:
    // `desktopId` names the desktop entry the launcher shows ("vexora-desktop.desktop").
    LauncherEntry(QDBusConnection bus, QString desktopId);

    // Sends the count; none hides the launcher's count. The same count is not sent twice.
    void setCount(qint64 count);

    static constexpr char interfaceName[] = "com.canonical.Unity.LauncherEntry";
    static constexpr char objectPath[] = "/com/canonical/unity/launcherentry/vexora";

private:
    QDBusConnection bus_;
    QString appUri_;
    qint64 sentCount_ = -1;
};

} // namespace vexora
