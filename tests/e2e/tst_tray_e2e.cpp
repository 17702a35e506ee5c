/*
 * Starts the program binary on a test X server and a private session bus beside a demo phone
 * world, then drives it the way a desktop would: through the tray watcher, dbusmenu calls and
 * window close requests. Program gives every run its own home folder and settings file. The tray
 * host and notification server are created before the program so that it finds them when it
 * starts, and cleanup removes all three after each test, printing the program's log if the test
 * failed. The tests check that a close request with the setting on and a tray present only hides
 * the window while messages still arrive, and that in the other cases the process exits with code
 * 0.
 */
#include "support/desktop_session.h"
#include "support/phone_sim.h"
#include "vexora/build_settings.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <stdexcept>

#ifndef VEXORA_APP_PATH
#error "VEXORA_APP_PATH must name the program's binary"
#endif
#ifndef VEXORA_WORLD_CA_DIR
#error "VEXORA_WORLD_CA_DIR must name the folder of the CA the program trusts"
#endif

using namespace vexora::test;

namespace {

constexpr int startTimeoutMs = 60'000;
constexpr int pairingTimeoutMs = 90'000;
constexpr int reactionTimeoutMs = 30'000;
const QString alice = u"Alice Moreau"_qs;
// The uid of that conversation in the demo world; a message the world sends to it is announced
// with the name above as its summary.
const QString aliceUid = u"0001001001"_qs;

// Builds a world command by adding the "cmd" field; insert overwrites any "cmd" already present in
// fields.
QJsonObject command(const QString& name, QJsonObject fields = {})
{
    fields.insert(u"cmd"_qs, name);
    return fields;
}

// The program as a user starts it: its own home, configuration and runtime folders, on our X
// server and session bus, with "Close to tray" stored as `closeToTray`.
class Program {
public:
    Program(const XServer& x, const SessionBus& bus, bool closeToTray)
    {
        const QDir home(home_.path());
        // mkpath also creates the missing parents, so the config folder is made along with
        // config/vexora-desktop.
        for (const QString& folder : { u"config/vexora-desktop"_qs, u"cache"_qs, u"data"_qs, u"runtime"_qs }) {
            home.mkpath(folder);
        }
        // The runtime folder is limited to its owner, since the XDG base directory rules require
        // mode 0700 for XDG_RUNTIME_DIR and Qt warns about anything else.
        QFile::setPermissions(home.filePath(u"runtime"_qs), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile settings(home.filePath(u"config/vexora-desktop/settings.conf"_qs));
        // A constructor cannot fail a check, so it throws instead; startProgram catches the error
        // and returns false.
        if (!settings.open(QIODevice::WriteOnly)) {
            throw std::runtime_error("could not write the settings file");
        }
        // This is the only setting written; every other setting keeps the program's default.
        settings.write(closeToTray ? "[General]\ncloseToTray=true\n" : "[General]\ncloseToTray=false\n");
        settings.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removes the variables that would tie the program to the host's own desktop or Wayland
        // session, so that it uses only the X server and bus set below.
        for (const char* desktopHint : { "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME",
                 "WAYLAND_DISPLAY", "KDE_FULL_SESSION" }) {
            environment.remove(QString::fromLatin1(desktopHint));
        }
        // xcb selects the X11 platform plugin, which connects to the DISPLAY set below.
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
        // The window's pixels do not matter here; the software renderer needs no OpenGL driver.
        environment.insert(u"QT_QUICK_BACKEND"_qs, u"software"_qs);
        environment.insert(u"DISPLAY"_qs, x.display());
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus.address());
        // HOME and all four XDG folders point into the temporary directory, so the program reads
        // no user settings and everything it writes goes when home_ is removed.
        environment.insert(u"HOME"_qs, home.path());
        environment.insert(u"XDG_CONFIG_HOME"_qs, home.filePath(u"config"_qs));
        environment.insert(u"XDG_CACHE_HOME"_qs, home.filePath(u"cache"_qs));
        environment.insert(u"XDG_DATA_HOME"_qs, home.filePath(u"data"_qs));
        environment.insert(u"XDG_RUNTIME_DIR"_qs, home.filePath(u"runtime"_qs));
        process_.setProcessEnvironment(environment);
        // stdout and stderr go to a single file, which log() reads back.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(home.filePath(u"program.log"_qs));
        endWithThisProcess(process_);
        process_.start(QStringLiteral(VEXORA_APP_PATH), {});
        // A failure to start throws, the same way a settings failure does.
        if (!process_.waitForStarted(startTimeoutMs)) {
            throw std::runtime_error("the program did not start");
        }
    }
    ~Program()
    {
        // A process that has already exited is left alone; a running one is killed and waited on
        // for up to 10 s.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10'000);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    [[nodiscard]] QProcess& process() { return process_; }
    [[nodiscard]] qint64 pid() const { return process_.processId(); }
    [[nodiscard]] bool running() const { return process_.state() != QProcess::NotRunning; }
    [[nodiscard]] bool endedWell() const
    {
        // Both a crash and a nonzero exit code count as not ending well.
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    [[nodiscard]] QByteArray log() const
    {
        QFile file(QDir(home_.path()).filePath(u"program.log"_qs));
        // An empty array is returned when the log file cannot be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // Declared before process_, so the process object is destroyed before its home directory is
    // removed.
    QTemporaryDir home_;
    QProcess process_;
};

// One entry of a com.canonical.dbusmenu layout: (id, properties, children).
struct MenuEntry {
    int id = 0;
    QVariantMap properties;
    QList<MenuEntry> children;
};

// Reads a layout node with the (ia{sv}av) signature; each child arrives wrapped in a variant whose
// value is another QDBusArgument of the same shape, so the function recurses to the menu's full
// depth.
MenuEntry readMenuEntry(const QDBusArgument& argument)
{
    MenuEntry entry;
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        entry.children.append(readMenuEntry(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return entry;
}

// A registered item ("service/path") as the host reaches it.
struct ItemAddress {
    QString service;
    QString path;
    // For example ":1.5/StatusNotifierItem" splits into the service ":1.5" and the path
    // "/StatusNotifierItem"; section(u'/', 1) keeps any later slashes in the path.
    explicit ItemAddress(const QString& item)
        : service(item.section(u'/', 0, 0))
        , path(u"/"_qs + item.section(u'/', 1))
    {
    }
};

} // namespace

class TestTrayE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<XServer> x_;
    std::unique_ptr<SessionBus> bus_;
    std::unique_ptr<PhoneSim> world_;
    std::unique_ptr<StatusNotifierWatcher> watcher_;
    std::unique_ptr<NotificationServer> notifications_;
    std::unique_ptr<Program> program_;

    // Every D-Bus call in these tests goes over the private session bus, never the user's own.
    QDBusConnection bus() const { return bus_->connection(); }

    // Starts the program; with `tray` the desktop has a tray host for it.
    [[nodiscard]] bool startProgram(bool closeToTray, bool tray)
    {
        // Any of the three constructions may throw; returning false lets the test fail through
        // QVERIFY after the warning is printed.
        try {
            if (tray) {
                // Without a tray, watcher_ stays null (cleanup resets it), so no tray host is on
                // the bus.
                watcher_ = std::make_unique<StatusNotifierWatcher>(bus());
            }
            // Created before the program, so it is already on the bus when the program starts.
            notifications_ = std::make_unique<NotificationServer>(bus());
            program_ = std::make_unique<Program>(*x_, *bus_, closeToTray);
            return true;
        } catch (const std::runtime_error& error) {
            qWarning().noquote() << QString::fromUtf8(error.what());
            return false;
        }
    }

    // Reads one property of the StatusNotifierItem interface through the standard Properties.Get;
    // the reply's variant is unwrapped, and an error or timeout yields an invalid QVariant.
    QVariant itemProperty(const ItemAddress& item, const QString& name) const
    {
        QDBusMessage get
            = QDBusMessage::createMethodCall(item.service, item.path, u"org.freedesktop.DBus.Properties"_qs, u"Get"_qs);
        get << u"org.kde.StatusNotifierItem"_qs << name;
        const QDBusMessage reply = bus().call(get, QDBus::BlockWithGui, reactionTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).value<QDBusVariant>().variant()
                                                          : QVariant();
    }

    // The id of the menu entry labelled `label`, or -1.
    int menuEntryId(const QString& service, const QString& menuPath, const QString& label) const
    {
        QDBusMessage getLayout
            = QDBusMessage::createMethodCall(service, menuPath, u"com.canonical.dbusmenu"_qs, u"GetLayout"_qs);
        // GetLayout with parent 0, depth -1 and no property filter asks for the whole tree from
        // the root; the reply holds the revision and then the layout.
        getLayout << 0 << -1 << QStringList();
        const QDBusMessage reply = bus().call(getLayout, QDBus::BlockWithGui, reactionTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
            return -1;
        }
        const MenuEntry root = readMenuEntry(reply.arguments().at(1).value<QDBusArgument>());
        // Only the root's direct children are searched, and the first entry with an exactly
        // matching label wins.
        for (const MenuEntry& entry : root.children) {
            if (entry.properties.value(u"label"_qs).toString() == label) {
                return entry.id;
            }
        }
        return -1;
    }

    bool clickMenuEntry(const QString& service, const QString& menuPath, int id) const
    {
        QDBusMessage event
            = QDBusMessage::createMethodCall(service, menuPath, u"com.canonical.dbusmenu"_qs, u"Event"_qs);
        // The dbusmenu Event call takes the id, the event name, a data variant and a timestamp;
        // here the data is the int 0 and the timestamp is 0.
        event << id << u"clicked"_qs << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0U;
        // True whenever the call got a reply; it says nothing about what the program did in
        // response.
        return bus().call(event, QDBus::BlockWithGui, reactionTimeoutMs).type() == QDBusMessage::ReplyMessage;
    }

private slots:
    void initTestCase()
    {
        // The URLs come from the program's build settings, so the world below listens exactly
        // where the program will look.
        const QUrl pairing(QString::fromLatin1(vexora::build::pairingUrl));
        const QUrl objects(QString::fromLatin1(vexora::build::objectServerUrl));
        // A non-local pairing host would send the program to some world other than the one started
        // here.
        QVERIFY2(pairing.host() == u"127.0.0.1"_qs, "the program is not built for the local demo world");
        try {
            // The X server, bus and world are shared by all tests; only the program and the
            // desktop services are replaced per test.
            x_ = std::make_unique<XServer>();
            bus_ = std::make_unique<SessionBus>(u"tray-e2e-desktop"_qs);
            // The program reaches its world at the addresses it was built with.
            const QString ca = QStringLiteral(VEXORA_WORLD_CA_DIR);
            // The world takes its ports from the program's URLs and signs with the CA from
            // VEXORA_WORLD_CA_DIR, the CA the program trusts.
            world_
                = std::make_unique<PhoneSim>(QStringList { u"--demo"_qs, u"--chatter"_qs, u"0"_qs, u"--pairing-port"_qs,
                    QString::number(pairing.port()), u"--object-port"_qs, QString::number(objects.port()),
                    u"--ca-cert"_qs, ca + u"/ca.pem"_qs, u"--ca-key"_qs, ca + u"/ca-key.pem"_qs });
        } catch (const std::runtime_error& error) {
            // The world's ports are fixed: a demo world started by hand holds them.
            QFAIL(qPrintable(
                QString::fromUtf8(error.what()) + u" (is a demo world already running on the program's ports?)"_qs));
        }
    }
    void cleanup()
    {
        // The program's output is printed only when the test failed and a program was actually
        // started.
        if (QTest::currentTestFailed() && program_) {
            qWarning().noquote() << u"The program's output:\n"_qs + QString::fromUtf8(program_->log());
        }
        // The program goes before the watcher and the notification server, so it never runs
        // without them.
        program_.reset();
        watcher_.reset();
        notifications_.reset();
    }
    void cleanupTestCase()
    {
        // Torn down in the reverse order of initTestCase.
        world_.reset();
        bus_.reset();
        x_.reset();
    }

    void closingToTheTrayKeepsTheSession()
    {
        // Events before this index belong to earlier runs; the wait for pairing below skips them.
        const qsizetype fromEvent = world_->events().size();
        QVERIFY(startProgram(true, true));
        // A single registered item means the program found the tray host and registered with it.
        QTRY_COMPARE_WITH_TIMEOUT(watcher_->registeredItems().size(), 1, startTimeoutMs);
        const ItemAddress item(watcher_->registeredItems().constFirst());
        // The item's bus name must belong to the program's own process.
        QCOMPARE(bus().interface()->servicePid(item.service).value(), uint(program_->pid()));
        xcb_window_t window = XCB_WINDOW_NONE;
        // The assignment inside the condition keeps whichever window the retry found.
        QTRY_VERIFY_WITH_TIMEOUT((window = x_->viewableWindowOf(program_->pid())) != XCB_WINDOW_NONE, startTimeoutMs);

        // Paired, with the phone's chats loaded: a message from the phone is announced.
        QVERIFY(world_->waitForEvent(
            [](const QJsonObject& event) {
                // The world logs this event when it sends its initial data, which marks that
                // pairing finished and the chats are loaded.
                return event.value(u"event"_qs) == u"sent"_qs && event.value(u"command"_qs) == u"InitialDataRespose"_qs;
            },
            pairingTimeoutMs, fromEvent));
        world_->command(command(u"message"_qs, { { u"conversation"_qs, aliceUid }, { u"text"_qs, u"Before"_qs } }));
        // Notifications are counted by summary, and each message from the world adds one.
        QTRY_COMPARE_WITH_TIMEOUT(notifications_->countWithSummary(alice), 1, reactionTimeoutMs);

        x_->askToClose(window);
        // With the setting on and a tray present, a close request must only hide the window while
        // the process keeps running.
        QTRY_VERIFY_WITH_TIMEOUT(!x_->isViewable(window), reactionTimeoutMs);
        QVERIFY(program_->running());

        // The hidden program still holds its broker link: the phone's next message comes through.
        world_->command(command(u"message"_qs, { { u"conversation"_qs, aliceUid }, { u"text"_qs, u"After"_qs } }));
        QTRY_COMPARE_WITH_TIMEOUT(notifications_->countWithSummary(alice), 2, reactionTimeoutMs);
        QVERIFY(!x_->isViewable(window));

        // The item is still on the desktop; its menu brings the window back and ends the program.
        QCOMPARE(watcher_->registeredItems(), QStringList { item.service + item.path });
        // An invalid QVariant from a failed Get converts to an empty path, which the next check
        // catches.
        const QString menuPath = itemProperty(item, u"Menu"_qs).value<QDBusObjectPath>().path();
        QVERIFY(!menuPath.isEmpty());
        const int show = menuEntryId(item.service, menuPath, u"Show Vexora"_qs);
        const int quit = menuEntryId(item.service, menuPath, u"Quit"_qs);
        // Both entries must be found before either one is clicked.
        QVERIFY(show >= 0 && quit >= 0);
        QVERIFY(clickMenuEntry(item.service, menuPath, show));
        // Show must make the same window viewable again.
        QTRY_VERIFY_WITH_TIMEOUT(x_->isViewable(window), reactionTimeoutMs);
        QVERIFY(clickMenuEntry(item.service, menuPath, quit));
        // Quit must end the process on its own with exit code 0, before ~Program would have to
        // kill it.
        QTRY_VERIFY_WITH_TIMEOUT(!program_->running(), reactionTimeoutMs);
        QVERIFY(program_->endedWell());
    }

    void closingEndsTheProgram_data()
    {
        QTest::addColumn<bool>("closeToTray");
        QTest::addColumn<bool>("tray");
        QTest::newRow("close to tray off") << false << true;
        // Hiding with no tray to come back from would leave no way back to the window.
        QTest::newRow("close to tray on, desktop without tray") << true << false;
    }
    void closingEndsTheProgram()
    {
        QFETCH(bool, closeToTray);
        QFETCH(bool, tray);
        QVERIFY(startProgram(closeToTray, tray));
        if (tray) {
            // Only with a tray is there an item to wait for.
            QTRY_COMPARE_WITH_TIMEOUT(watcher_->registeredItems().size(), 1, startTimeoutMs);
        }
        xcb_window_t window = XCB_WINDOW_NONE;
        QTRY_VERIFY_WITH_TIMEOUT((window = x_->viewableWindowOf(program_->pid())) != XCB_WINDOW_NONE, startTimeoutMs);

        x_->askToClose(window);
        // In both rows a close request ends the process instead of hiding the window.
        QTRY_VERIFY_WITH_TIMEOUT(!program_->running(), reactionTimeoutMs);
        QVERIFY(program_->endedWell());
    }
};

QTEST_GUILESS_MAIN(TestTrayE2e)
#include "tst_tray_e2e.moc"
