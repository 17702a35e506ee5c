/*
 * Drives DesktopPresence on a private D-Bus with a real tray icon, launcher entry and window. It
 * checks that the unread total reaches both the tray badge and the launcher-entry signal a dock
 * reads, that closing hides to the tray only when the setting asks and a tray exists, and that a
 * hidden start needs both the flag and a tray. The dock and app are two named connections to one
 * bus, dropped only when the test case ends. A ping object exported on the dock acts as an
 * ordering barrier for signals. Each test gets a fresh SessionFixture.
 */
#include "fakes/session_fixture.h"
#include "platform/launcher_entry.h"
#include "platform/tray_icon.h"
#include "shell/desktop_presence.h"
#include "shell/user_settings.h"
#include "support/dbus_barrier.h"
#include "support/private_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace vexora;
using namespace vexora::test;

namespace {

// What a dock reads: every launcher-entry update on the bus.
class LauncherWatcher : public QObject {
    Q_OBJECT
public:
    // Each Update signal's app URI and properties, in arrival order; the test reads them by index.
    QList<QPair<QString, QVariantMap>> updates;

public slots:
    // The slot's name and argument types must match the SLOT string given to
    // QDBusConnection::connect, or no signal is delivered.
    void Update(const QString& appUri, const QVariantMap& properties) { updates.append({ appUri, properties }); }
    // Does nothing. It is exported on /ping so that an answered call to it can serve as the
    // barrier awaitEarlierAnswers waits on.
    void Ping() { }
};

} // namespace

class TestDesktopPresence : public QObject {
    Q_OBJECT

    PrivateBus bus_;
    // Read from bus_ once in initTestCase; every test connects to this address.
    QString address_;
    QTemporaryDir dir_;
    // Created in init and reset in cleanup, so no session state carries from one test to the next.
    std::unique_ptr<SessionFixture> session_;

    // A group: listed from the start, with no messages needed.
    [[nodiscard]] static ConversationPtr chat(const QString& name, int unread)
    {
        // Sets the unread count directly and sends no list notice, so a caller that changes it
        // later must notify on its own.
        auto conversation = Conversation::findOrCreateGroupBy(u"group-"_qs + name, name);
        conversation->unreadCount = unread;
        return conversation;
    }

private slots:
    void initTestCase()
    {
        // QVERIFY failing in initTestCase stops the whole test case, since no later test could
        // reach a bus.
        QVERIFY(bus_.start());
        address_ = bus_.address();
    }
    void cleanupTestCase()
    {
        // The named connections live for the whole test case, so they are released only here.
        QDBusConnection::disconnectFromBus(u"dock"_qs);
        QDBusConnection::disconnectFromBus(u"app"_qs);
    }
    void init() { session_ = std::make_unique<SessionFixture>(); }
    void cleanup() { session_.reset(); }

    void theCountFollowsTheListOnTrayAndLauncher()
    {
        QDBusConnection dock = QDBusConnection::connectToBus(address_, u"dock"_qs);
        QDBusConnection app = QDBusConnection::connectToBus(address_, u"app"_qs);
        LauncherWatcher watcher;
        QVERIFY(dock.connect({}, QString::fromLatin1(LauncherEntry::objectPath),
            QString::fromLatin1(LauncherEntry::interfaceName), u"Update"_qs, &watcher,
            SLOT(Update(QString, QVariantMap))));
        QVERIFY(dock.registerObject(u"/ping"_qs, u"test.Ping"_qs, &watcher, QDBusConnection::ExportAllSlots));
        // The dock's match rule is in place before anything is sent.
        QVERIFY(awaitEarlierAnswers(dock, dock.baseService(), u"/ping"_qs, u"test.Ping"_qs, u"Ping"_qs));

        LauncherEntry launcher(app, u"vexora-desktop.desktop"_qs);
        TrayIcon tray;
        UserSettings settings(dir_.filePath(u"a.conf"_qs));
        QWindow window;
        const auto ann = chat(u"Ann"_qs, 2);
        const auto bob = chat(u"Bob"_qs, 0);
        DesktopPresence presence(window, &tray, launcher, settings);
        // The first badge comes from construction alone: Ann's 2 plus Bob's 0 gives 2, with no
        // list notice needed.
        QCOMPARE(tray.badge(), u"2"_qs);

        bob->unreadCount = 120;
        Conversation::notifyConversationListChanged(); // told on the next turn, as the list is
        // Bob's 120 plus Ann's 2 is 122, shown capped as 99+. QTRY polls because the notice is
        // handled on a later event-loop turn.
        QTRY_COMPARE(tray.badge(), u"99+"_qs);
        bob->isMute = true;
        ann->unreadCount = 0;
        Conversation::notifyConversationListChanged();
        // Bob is now muted and no longer counts, and Ann is at 0, so the total is 0 and the badge
        // text is empty.
        QTRY_COMPARE(tray.badge(), QString());

        // Every update has reached the dock once the app's own call there is answered.
        QVERIFY(awaitEarlierAnswers(app, dock.baseService(), u"/ping"_qs, u"test.Ping"_qs, u"Ping"_qs));
        // Three updates arrive: one from construction (2), one from the first change (122) and one
        // from the second (0). The launcher gets the full number, not the capped text.
        QCOMPARE(watcher.updates.size(), 3);
        const QList<qint64> counts { 2, 122, 0 };
        for (int i = 0; i < counts.size(); ++i) {
            QCOMPARE(watcher.updates.at(i).first, u"application://vexora-desktop.desktop"_qs);
            QCOMPARE(watcher.updates.at(i).second.value(u"count"_qs).toLongLong(), counts.at(i));
            // count-visible is true exactly when the count is above zero.
            QCOMPARE(watcher.updates.at(i).second.value(u"count-visible"_qs).toBool(), counts.at(i) > 0);
        }
        dock.unregisterObject(u"/ping"_qs);
    }

    void closingHidesToTheTrayOnlyWhenAskedAndPossible_data()
    {
        QTest::addColumn<bool>("closeToTray");
        QTest::addColumn<bool>("hasTray");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("asked, with a tray") << true << true << true;
        QTest::newRow("not asked") << false << true << false;
        QTest::newRow("asked, no tray") << true << false << false;
    }
    void closingHidesToTheTrayOnlyWhenAskedAndPossible()
    {
        QFETCH(bool, closeToTray);
        QFETCH(bool, hasTray);
        QFETCH(bool, hidden);
        session_->activateUnsealed();
        QSignalSpy lifecycle(session_->controller, &MasterController::lifeCycleStream);
        // A connection looked up by a name that was never opened is not connected, so launcher
        // updates go nowhere in this test.
        LauncherEntry launcher(QDBusConnection(u"none"_qs), u"vexora-desktop.desktop"_qs);
        TrayIcon tray;
        UserSettings settings(dir_.filePath(u"b.conf"_qs));
        settings.setCloseToTray(closeToTray);
        QWindow window;
        // nullptr stands for a desktop without a tray.
        DesktopPresence presence(window, hasTray ? &tray : nullptr, launcher, settings);
        presence.showWindow();
        QVERIFY(window.isVisible());

        // A refused close is no close: the program ends only on one that went through.
        QCOMPARE(window.close(), !hidden);

        // In every row the window ends up invisible, while the session link stays up and no
        // life-cycle signal fires.
        QVERIFY(!window.isVisible());
        QCOMPARE(session_->link().connected, true);
        QCOMPARE(lifecycle.size(), 0);
        if (hidden) {
            emit tray.toggleRequested(); // a click on the icon brings it back
            QVERIFY(window.isVisible());
        }
    }

    void startsHiddenOnlyWithATray()
    {
        const QStringList hidden { u"vexora-desktop"_qs, u"--hidden"_qs };
        // The flag counts only after the first argument, which is the program's name, and only
        // when a tray exists.
        QVERIFY(DesktopPresence::startsHidden(hidden, true));
        QVERIFY(!DesktopPresence::startsHidden(hidden, false));
        QVERIFY(!DesktopPresence::startsHidden({ u"vexora-desktop"_qs }, true));
        QVERIFY(!DesktopPresence::startsHidden({ u"--hidden"_qs }, true)); // the program's own name
    }

    void theTrayMenuShowsAndQuits()
    {
        TrayIcon tray;
        QStringList labels;
        for (const QAction* action : tray.menu().actions()) {
            labels.append(action->text());
        }
        // The last action is Quit. Triggering it must emit quitRequested exactly once.
        QCOMPARE(labels, QStringList({ u"Show Vexora"_qs, u"Quit"_qs }));
        QSignalSpy quit(&tray, &TrayIcon::quitRequested);
        tray.menu().actions().constLast()->trigger();
        QCOMPARE(quit.size(), 1);
        // The mark is drawn at the tray's sizes with its count on it.
        QVERIFY(TrayIcon::image(22, u"99+"_qs) != TrayIcon::image(22, QString()));
    }
};

QTEST_MAIN(TestDesktopPresence)
#include "tst_desktop_presence.moc"
