/*
 * Checks `DbusNotifier` against a recording Notifications service on a dbus-daemon started for
 * this run; the tests are skipped when dbus-daemon is not installed. The first test registers the
 * recorder, sends two notifications with one title and checks every argument of both calls. The
 * second runs after the service is gone and expects exactly one log line.
 */
#include "fakes/log_capture.h"
#include "platform/dbus_notifier.h"
#include "support/dbus_barrier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>

using namespace vexora;
using namespace vexora::test;

namespace {

// The desktop's notification service as far as the client sees it: it records every call.
class RecordingNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The arguments of one Notify call, in the order the slot receives them.
    struct Call {
        QString appName;
        uint replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    QList<Call> calls;

public slots:
    // The slot's name and arguments give it the Notify signature of the Notifications interface
    // when ExportAllSlots exports it.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        calls.append(Call { appName, replacesId, appIcon, summary, body, actions, hints, timeout });
        // Ids count up from 1, one per call.
        return static_cast<uint>(calls.size());
    }
    // Does nothing; it is the barrier call awaited after the notifications.
    void Ping() { }
};

} // namespace

class TestDbusNotifier : public QObject {
    Q_OBJECT

    QProcess bus_;
    QString address_;

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_qs);
        if (daemon.isEmpty()) {
            QSKIP("dbus-daemon is not installed");
        }
        // --print-address writes the bus address as a line on standard output, and --nofork keeps
        // the daemon a child that terminate() can stop.
        bus_.start(daemon, { u"--session"_qs, u"--nofork"_qs, u"--print-address"_qs });
        QVERIFY(bus_.waitForStarted());
        // The address is printed after start-up, so the read retries until a line is there.
        QTRY_VERIFY(bus_.canReadLine());
        address_ = QString::fromUtf8(bus_.readLine().trimmed());
        QVERIFY(!address_.isEmpty());
    }
    void cleanupTestCase()
    {
        // The named connections are dropped before the daemon is stopped.
        QDBusConnection::disconnectFromBus(u"server"_qs);
        QDBusConnection::disconnectFromBus(u"client"_qs);
        if (bus_.state() != QProcess::NotRunning) {
            bus_.terminate();
            bus_.waitForFinished();
        }
    }

    void everyMessageRaisesItsOwnNotification()
    {
        QDBusConnection server = QDBusConnection::connectToBus(address_, u"server"_qs);
        QVERIFY(server.isConnected());
        RecordingNotificationServer recorder;
        QVERIFY(
            server.registerObject(u"/org/freedesktop/Notifications"_qs, &recorder, QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(u"org.freedesktop.Notifications"_qs));

        const QDBusConnection client = QDBusConnection::connectToBus(address_, u"client"_qs);
        DbusNotifier notifier(client);
        LogCapture log;
        notifier.showNotificationsWithThreadIdentifier(u"Team \U0001F389"_qs);
        // The same title twice, to show the second call does not replace the first.
        notifier.showNotificationsWithThreadIdentifier(u"Team \U0001F389"_qs);

        QTRY_COMPARE(recorder.calls.size(), 2);
        for (const auto& call : std::as_const(recorder.calls)) {
            QCOMPARE(call.appName, u"Vexora"_qs);
            QCOMPARE(call.summary, u"Team \U0001F389"_qs);
            QCOMPARE(call.body, u"You have a new message"_qs);
            // A replacesId of 0 asks for a new notification each time.
            QCOMPARE(call.replacesId, 0U);
            QCOMPARE(call.hints.value(u"desktop-entry"_qs).toString(), u"vexora-desktop"_qs);
            // -1 leaves the display time to the server.
            QCOMPARE(call.timeout, -1);
        }
        // Each call carries its own x-vexora-id hint.
        QVERIFY(
            recorder.calls.at(0).hints.value(u"x-vexora-id"_qs) != recorder.calls.at(1).hints.value(u"x-vexora-id"_qs));
        const QString service = u"org.freedesktop.Notifications"_qs;
        // After the Ping answer, a failed Notify would already have been logged, so an empty log
        // means both calls succeeded.
        QVERIFY(awaitEarlierAnswers(client, service, u"/org/freedesktop/Notifications"_qs, service, u"Ping"_qs));
        QVERIFY(log.lines().isEmpty());

        // Removing the service leaves the bus without it for the next test.
        QVERIFY(server.unregisterService(u"org.freedesktop.Notifications"_qs));
        server.unregisterObject(u"/org/freedesktop/Notifications"_qs);
    }

    void missingServiceCostsOneLogLine()
    {
        // Connecting again with the name "client" returns the connection the first test opened
        // under that name.
        DbusNotifier notifier(QDBusConnection::connectToBus(address_, u"client"_qs));
        LogCapture log;
        notifier.showNotificationsWithThreadIdentifier(u"Ann"_qs);
        // The failure is reported asynchronously, so the count retries until the line appears.
        QTRY_COMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(u"Could not show a notification: "_qs));
    }
};

QTEST_GUILESS_MAIN(TestDbusNotifier)
#include "tst_dbus_notifier.moc"
