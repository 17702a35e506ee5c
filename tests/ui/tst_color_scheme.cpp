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
    explicit PortalSettings(QDBusConnection bus)
        : bus_(std::move(bus))
    {
    }
    QVariant colorScheme = 0U;

    void change(const QString& group, const QString& key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(DesktopColorScheme::portalPath),
            QString::fromLatin1(DesktopColorScheme::settingsInterface), u"SettingChanged"_qs);
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

public slots:
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& call)
    {
        if (group != QLatin1String(DesktopColorScheme::appearanceNamespace)
            || key != QLatin1String(DesktopColorScheme::colorSchemeKey)) {
            bus_.send(call.createErrorReply(u"org.freedesktop.portal.Error.NotFound"_qs, u"no such setting"_qs));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }
    void Ping() { }

private:
    QDBusConnection bus_;
};

const auto light = static_cast<int>(ColorScheme::Light);
const auto dark = static_cast<int>(ColorScheme::Dark);

} // namespace

class TestColorScheme : public QObject {
    Q_OBJECT

    PrivateBus bus_;
    QTemporaryDir dir_;
    int connections_ = 0;

    // The portal on its own connection, and a fresh connection for the program's side.
    std::pair<QDBusConnection, QDBusConnection> connect()
    {
        const QString n = QString::number(++connections_);
        return { QDBusConnection::connectToBus(bus_.address(), u"portal"_qs + n),
            QDBusConnection::connectToBus(bus_.address(), u"app"_qs + n) };
    }
    static bool publish(QDBusConnection& bus, PortalSettings& portal)
    {
        return bus.registerObject(
                   QString::fromLatin1(DesktopColorScheme::portalPath), &portal, QDBusConnection::ExportAllSlots)
            && bus.registerService(QString::fromLatin1(DesktopColorScheme::portalService));
    }
    // Every answer and signal the portal sent before now has reached `app`.
    static bool settled(QDBusConnection& app)
    {
        return awaitEarlierAnswers(app, QString::fromLatin1(DesktopColorScheme::portalService),
            QString::fromLatin1(DesktopColorScheme::portalPath),
            QString::fromLatin1(DesktopColorScheme::settingsInterface), u"Ping"_qs);
    }

private slots:
    void initTestCase() { QVERIFY(bus_.start()); }

    void theDesktopsSchemeIsReadAtStart_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("followsPortal");
        QTest::newRow("dark") << QVariant(1U) << dark << true;
        QTest::newRow("light") << QVariant(2U) << light << true;
        QTest::newRow("no preference") << QVariant(0U) << light << true;
        // The platform theme's guess stands (offscreen: light), with one line in the log.
        QTest::newRow("a number we do not know") << QVariant(7U) << light << false;
        QTest::newRow("a text") << QVariant(u"dark"_qs) << light << false;
    }
    void theDesktopsSchemeIsReadAtStart()
    {
        QFETCH(QVariant, value);
        QFETCH(int, scheme);
        QFETCH(bool, followsPortal);
        auto [portalBus, app] = connect();
        PortalSettings portal(portalBus);
        portal.colorScheme = value;
        QVERIFY(publish(portalBus, portal));
        LogCapture log;

        DesktopColorScheme desktop(app);
        QVERIFY(settled(app));

        QCOMPARE(static_cast<int>(desktop.scheme()), scheme);
        QCOMPARE(desktop.followsPortal(), followsPortal);
        QCOMPARE(log.lines().size(), followsPortal ? 0 : 1);
        portalBus.unregisterService(QString::fromLatin1(DesktopColorScheme::portalService));
    }

    void withoutAPortalThePlatformThemeDecides()
    {
        auto [unused, app] = connect();
        DesktopColorScheme desktop(app);
        DesktopColorScheme offline(QDBusConnection(u"not connected"_qs));
        QCOMPARE(desktop.scheme(), ColorScheme::Light);
        QCOMPARE(offline.scheme(), ColorScheme::Light);
        QVERIFY(!desktop.followsPortal());
    }

    // The desktop switches while the program runs: only its own setting counts.
    void aChangeOnTheDesktopIsFollowedLive()
    {
        auto [portalBus, app] = connect();
        PortalSettings portal(portalBus);
        QVERIFY(publish(portalBus, portal));
        DesktopColorScheme desktop(app);
        QVERIFY(settled(app));
        QSignalSpy changed(&desktop, &DesktopColorScheme::changed);

        portal.change(u"org.freedesktop.appearance"_qs, u"accent-color"_qs, QVariant(1U));
        portal.change(u"org.gnome.desktop.interface"_qs, u"color-scheme"_qs, QVariant(1U));
        portal.change(u"org.freedesktop.appearance"_qs, u"color-scheme"_qs, QVariant(1U));
        QVERIFY(settled(app));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(desktop.scheme(), ColorScheme::Dark);

        portal.change(u"org.freedesktop.appearance"_qs, u"color-scheme"_qs, QVariant(1U)); // no news
        portal.change(u"org.freedesktop.appearance"_qs, u"color-scheme"_qs, QVariant(2U));
        QVERIFY(settled(app));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(desktop.scheme(), ColorScheme::Light);
        portalBus.unregisterService(QString::fromLatin1(DesktopColorScheme::portalService));
    }

    // The user's choice against the desktop's, through to the colours QML and Qt's controls read.
    void theScreensDrawWithTheChosenSet()
    {
        auto [portalBus, app] = connect();
        PortalSettings portal(portalBus);
        QVERIFY(publish(portalBus, portal));
        DesktopColorScheme desktop(app);
        QVERIFY(settled(app));
        UserSettings settings(dir_.filePath(u"settings.conf"_qs));
        Theme theme;
        QSignalSpy themeChanged(&theme, &Theme::changed);
        QObject context;
        followColorScheme(settings, desktop, &context);
        const auto drawsWith = [&theme](ColorScheme scheme) {
            const Palette& palette = paletteOf(scheme);
            return theme.surface() == palette.surface && theme.dark() == (scheme == ColorScheme::Dark)
                && QGuiApplication::palette().color(QPalette::Window) == palette.surface
                && QGuiApplication::palette().color(QPalette::Text) == palette.textStrong;
        };
        QVERIFY(drawsWith(ColorScheme::Light));

        portal.change(u"org.freedesktop.appearance"_qs, u"color-scheme"_qs, QVariant(1U));
        QTRY_VERIFY(drawsWith(ColorScheme::Dark));
        settings.setAppearance(static_cast<int>(Appearance::Light));
        QVERIFY(drawsWith(ColorScheme::Light));
        portal.change(u"org.freedesktop.appearance"_qs, u"color-scheme"_qs, QVariant(2U));
        portal.change(u"org.freedesktop.appearance"_qs, u"color-scheme"_qs, QVariant(1U));
        QVERIFY(settled(app));
        QVERIFY(drawsWith(ColorScheme::Light)); // the user's choice holds
        settings.setAppearance(static_cast<int>(Appearance::Dark));
        QVERIFY(drawsWith(ColorScheme::Dark));
        settings.setAppearance(static_cast<int>(Appearance::System));
        QVERIFY(drawsWith(ColorScheme::Dark)); // the desktop is dark now
        QCOMPARE(themeChanged.size(), 4);
        ColorSchemes::instance().use(ColorScheme::Light);
        portalBus.unregisterService(QString::fromLatin1(DesktopColorScheme::portalService));
    }
};

QTEST_MAIN(TestColorScheme)
#include "tst_color_scheme.moc"
