/*
 * Checks that `DesktopColorScheme` reads the desktop's light or dark preference from the portal's
 * settings service, follows its change signals live, and falls back when no portal answers. It
 * also checks that `followColorScheme` combines that preference with the user's appearance setting
 * and carries the result into Theme and the application palette. `PortalSettings` plays the portal
 * on a private bus, and `PortalWorld` gives it its own connection and the program a separate one.
 * `settled()` is called before every assertion that depends on bus traffic, so earlier replies and
 * signals have been delivered first.
 */
#include "fakes/log_capture.h"
#include "platform/desktop_color_scheme.h"
#include "shell/color_schemes.h"
#include "shell/theme.h"
#include "shell/user_settings.h"
#include "support/dbus_barrier.h"
#include "support/private_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vexora;
using namespace vexora::test;

namespace {

// The settings interface of the desktop portal, as far as the program reads it: one value that
// `Read` hands out wrapped in a variant twice, and the signal a desktop sends when it changes.
class PortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The connection is kept so the object can send signals and error replies on it.
    explicit PortalSettings(QDBusConnection bus)
        : bus_(std::move(bus))
    {
    }
    // The value Read hands out; the default 0U is the "no preference" case, which reads as light.
    QVariant colorScheme = 0U;

    // Emits SettingChanged from the portal path and interface with the value wrapped once in a
    // QDBusVariant, so any group, key and value can be sent to test filtering.
    void change(const QString& group, const QString& key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(DesktopColorScheme::portalPath),
            QString::fromLatin1(DesktopColorScheme::settingsInterface), u"SettingChanged"_qs);
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

public slots:
    // The trailing QDBusMessage parameter makes QtDBus pass the incoming call, which the error
    // reply is built from; any group or key other than the colour-scheme setting is answered with
    // NotFound.
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& call)
    {
        if (group != QLatin1String(DesktopColorScheme::appearanceNamespace)
            || key != QLatin1String(DesktopColorScheme::colorSchemeKey)) {
            bus_.send(call.createErrorReply(u"org.freedesktop.portal.Error.NotFound"_qs, u"no such setting"_qs));
            return {};
        }
        // The outer QDBusVariant is the reply's variant and the inner one holds the setting, so
        // the reader must unwrap two layers to reach `colorScheme`.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }
    // Does nothing; it is the call `settled()` sends as a barrier.
    void Ping() { }

private:
    QDBusConnection bus_;
};

// A portal on its own connection to the bus, and a fresh connection for the program's side.
struct PortalWorld {
    // The number makes the two connection names unique to this world, so a fresh connection is
    // opened instead of reusing an earlier one.
    PortalWorld(const QString& address, int number, QVariant colorScheme = 0U)
        : portalBus(QDBusConnection::connectToBus(address, u"portal"_qs + QString::number(number)))
        , app(QDBusConnection::connectToBus(address, u"app"_qs + QString::number(number)))
        , portal(portalBus)
    {
        // Set before the object is registered, so the first Read already sees the chosen value.
        portal.colorScheme = std::move(colorScheme);
        // True only if both the object and the service name were registered; each test checks this
        // before going on.
        published = portalBus.registerObject(
                        QString::fromLatin1(DesktopColorScheme::portalPath), &portal, QDBusConnection::ExportAllSlots)
            && portalBus.registerService(QString::fromLatin1(DesktopColorScheme::portalService));
    }
    // Releasing the service name lets the next world's portal claim it and leaves the bus with no
    // portal for the test that needs none.
    ~PortalWorld() { portalBus.unregisterService(QString::fromLatin1(DesktopColorScheme::portalService)); }

    // Every answer and signal the portal sent before now has reached the program's side.
    bool settled()
    {
        return awaitEarlierAnswers(app, QString::fromLatin1(DesktopColorScheme::portalService),
            QString::fromLatin1(DesktopColorScheme::portalPath),
            QString::fromLatin1(DesktopColorScheme::settingsInterface), u"Ping"_qs);
    }
    void changeScheme(uint value)
    {
        // Always the appearance group and colour-scheme key, the one setting the program should
        // follow.
        portal.change(u"org.freedesktop.appearance"_qs, u"color-scheme"_qs, QVariant(value));
    }

    QDBusConnection portalBus;
    QDBusConnection app;
    PortalSettings portal;
    bool published = false;
};

// Schemes as ints so they fit the int column and compare with the casted `scheme()` result.
const auto light = static_cast<int>(ColorScheme::Light);
const auto dark = static_cast<int>(ColorScheme::Dark);

} // namespace

class TestColorScheme : public QObject {
    Q_OBJECT

    PrivateBus bus_;
    QTemporaryDir dir_;
    // Counts worlds so each gets new connection names.
    int worlds_ = 0;

private slots:
    // A failure here stops every test, since each one needs the private bus.
    void initTestCase() { QVERIFY(bus_.start()); }

    void theDesktopsSchemeIsReadAtStart_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("followsPortal");
        QTest::newRow("dark") << QVariant(1U) << dark << true;
        QTest::newRow("light") << QVariant(2U) << light << true;
        // 1 reads as dark and 2 as light; 0 falls back to light while still counting as following
        // the portal.
        QTest::newRow("no preference") << QVariant(0U) << light << true;
        // The platform theme's guess stands (offscreen: light), with one line in the log.
        QTest::newRow("a number we do not know") << QVariant(7U) << light << false;
        // A text value is refused like an unknown number: no following, one log line.
        QTest::newRow("a text") << QVariant(u"dark"_qs) << light << false;
    }
    void theDesktopsSchemeIsReadAtStart()
    {
        QFETCH(QVariant, value);
        QFETCH(int, scheme);
        QFETCH(bool, followsPortal);
        PortalWorld world(bus_.address(), ++worlds_, value);
        QVERIFY(world.published);
        // Started before the object is made, so a warning from its first read is captured.
        LogCapture log;

        DesktopColorScheme desktop(world.app);
        // The Read answer reaches the program side asynchronously, so the checks wait for it.
        QVERIFY(world.settled());

        QCOMPARE(static_cast<int>(desktop.scheme()), scheme);
        QCOMPARE(desktop.followsPortal(), followsPortal);
        QCOMPARE(log.lines().size(), followsPortal ? 0 : 1);
    }

    void withoutAPortalThePlatformThemeDecides()
    {
        const QDBusConnection app = QDBusConnection::connectToBus(bus_.address(), u"no portal"_qs);
        DesktopColorScheme desktop(app);
        // A connection name that was never connected gives no bus at all, and the scheme still
        // falls back to light.
        DesktopColorScheme offline(QDBusConnection(u"not connected"_qs));
        QCOMPARE(desktop.scheme(), ColorScheme::Light);
        QCOMPARE(offline.scheme(), ColorScheme::Light);
        QVERIFY(!desktop.followsPortal());
    }

    // The desktop switches while the program runs: only its own setting counts.
    void aChangeOnTheDesktopIsFollowedLive()
    {
        PortalWorld world(bus_.address(), ++worlds_);
        QVERIFY(world.published);
        DesktopColorScheme desktop(world.app);
        QVERIFY(world.settled());
        QSignalSpy changed(&desktop, &DesktopColorScheme::changed);

        // A different key in the right group and the right key in another group must not emit
        // changed; only the third signal does.
        world.portal.change(u"org.freedesktop.appearance"_qs, u"accent-color"_qs, QVariant(1U));
        world.portal.change(u"org.gnome.desktop.interface"_qs, u"color-scheme"_qs, QVariant(1U));
        world.changeScheme(1);
        QVERIFY(world.settled());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(desktop.scheme(), ColorScheme::Dark);

        // Sending the current value again emits nothing, so the count only rises with the switch
        // back to light.
        world.changeScheme(1); // no news
        world.changeScheme(2);
        QVERIFY(world.settled());
        QCOMPARE(changed.size(), 2);
        QCOMPARE(desktop.scheme(), ColorScheme::Light);
    }

    // The user's choice against the desktop's, through to the colours QML and Qt's controls read.
    void theScreensDrawWithTheChosenSet()
    {
        PortalWorld world(bus_.address(), ++worlds_);
        QVERIFY(world.published);
        DesktopColorScheme desktop(world.app);
        QVERIFY(world.settled());
        UserSettings settings(dir_.filePath(u"settings.conf"_qs));
        Theme theme;
        QSignalSpy themeChanged(&theme, &Theme::changed);
        QObject context;
        followColorScheme(settings, desktop, &context);
        // Compares Theme's surface and dark flag and the application palette's Window and Text
        // roles with the scheme's own palette.
        const auto drawsWith = [&theme](ColorScheme scheme) {
            const Palette& palette = paletteOf(scheme);
            return theme.surface() == palette.surface && theme.dark() == (scheme == ColorScheme::Dark)
                && QGuiApplication::palette().color(QPalette::Window) == palette.surface
                && QGuiApplication::palette().color(QPalette::Text) == palette.textStrong;
        };
        QVERIFY(drawsWith(ColorScheme::Light));

        world.changeScheme(1);
        // The desktop's change arrives over the bus, so the check retries until it lands.
        QTRY_VERIFY(drawsWith(ColorScheme::Dark));
        settings.setAppearance(static_cast<int>(Appearance::Light));
        // The user's setting takes effect at once, with no bus traffic to wait for.
        QVERIFY(drawsWith(ColorScheme::Light));
        world.changeScheme(2);
        world.changeScheme(1);
        QVERIFY(world.settled());
        QVERIFY(drawsWith(ColorScheme::Light)); // the user's choice holds
        settings.setAppearance(static_cast<int>(Appearance::Dark));
        QVERIFY(drawsWith(ColorScheme::Dark));
        settings.setAppearance(static_cast<int>(Appearance::System));
        // System hands the choice back to the desktop, whose last signal was 1, dark.
        QVERIFY(drawsWith(ColorScheme::Dark)); // the desktop is dark now
        QCOMPARE(themeChanged.size(), 4);
        // Resets the shared ColorSchemes instance to light so later tests in the process do not
        // start dark.
        ColorSchemes::instance().use(ColorScheme::Light);
    }
};

// QTEST_MAIN provides the GUI application whose palette the last test reads.
QTEST_MAIN(TestColorScheme)
#include "tst_color_scheme.moc"
