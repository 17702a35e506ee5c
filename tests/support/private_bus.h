#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace vexora::test {

// A session message bus of the test's own: a real dbus-daemon, so services and signals travel
// as they do on a desktop, without touching the user's bus.
class PrivateBus {
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus()
    {
        daemon_.terminate();
        daemon_.waitForFinished();
    }

    // False when dbus-daemon is missing or did not come up.
    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty()) {
            return false;
        }
        daemon_.start(
            program, { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(10'000)) {
            return false;
        }
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
        return !address_.isEmpty();
    }
    [[nodiscard]] QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

} // namespace vexora::test
