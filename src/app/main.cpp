/*
 * Starts the desktop program. It creates the QApplication and, if another instance is already
 * running, hands over to it and exits. Otherwise it builds the process-wide services in the order
 * they depend on each other, loads the QML main window, and ties the tray, launcher entry and
 * notifications to that window before running the event loop. A scope guard uninstalls the
 * singletons when main returns. Settings are applied once at start and again on every
 * UserSettings::changed.
 */
#include "media/content_checks.h"
#include "media/file_sends.h"
#include "model/conversation.h"
#include "pairing/qr_manager.h"
#include "platform/app_setup.h"
#include "platform/caret_rest.h"
#include "platform/desktop_color_scheme.h"
#include "platform/launcher_entry.h"
#include "platform/single_instance.h"
#include "platform/spell_checker.h"
#include "platform/tray_icon.h"
#include "shell/shell_services.h"
#include "shell/user_settings.h"
#ifdef Q_OS_WIN
#include "platform/tray_notifier.h"
#else
#include "platform/dbus_notifier.h"
#endif
#include "session/master_controller.h"
#include "session/mqtt_manager.h"
#include "shell/color_schemes.h"
#include "shell/desktop_presence.h"
#include "shell/message_notifications.h"
#include "transfer/download_register.h"
#include "util/clock.h"
#include "vexora/build_settings.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QUrl>

#include <memory>

using namespace vexora;

int main(int argc, char* argv[])
{
    // Log lines carry only the message text, with no category or other prefix.
    qSetMessagePattern(u"%{message}"_qs);
    // The tray icon belongs to QtWidgets, which needs a QApplication.
    QApplication app(argc, argv);
    QGuiApplication::setApplicationName(u"Vexora"_qs);
    QGuiApplication::setApplicationVersion(QStringLiteral(VEXORA_VERSION));
    // Read back below to name the launcher entry's desktop file, so it must be set before that.
    QGuiApplication::setDesktopFileName(u"vexora-desktop"_qs);
    SingleInstance singleInstance;
    // A second launch returns here, before any service, window or connection exists.
    if (startAsSingleInstance(singleInstance) == SingleInstance::Start::HandedOver) {
        return 0; // the running window comes to the front instead
    }
    QQuickStyle::setStyle(u"Basic"_qs);
    // Number and date formatting follow US English, whatever the system locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installFonts();

    // The single instances of the process, created here in the order they need each other and
    // handed on. They are removed in reverse once the screens and the pairing are gone, while the
    // scheduler they run on still exists.
    QtScheduler scheduler;
    CaretRest caretRest(scheduler);
    // Runs when main returns. By then every local declared after it has been destroyed, and
    // caretRest and the scheduler still exist. Each singleton is replaced with null.
    const auto uninstall = qScopeGuard([] {
        FileSends::install(nullptr);
        ContentChecks::install(nullptr);
        DownloadRegister::install(nullptr);
        ShellServices::install(nullptr);
        SpellChecker::install(nullptr);
        UserSettings::install(nullptr);
        MasterController::install(nullptr);
    });
    // The session comes first because the pairing and the notifications below take a reference to
    // it.
    MasterController::install(std::make_unique<MasterController>(scheduler, makeMosquittoLinkFactory()));
    MasterController& session = MasterController::instance();
    QrManager pairing(
        session, scheduler, QUrl(QString::fromLatin1(build::pairingUrl)), QrManager::builtInTrustedCertificates());

    // The service layer asks for a QR code through the pairing and opens URLs through the desktop.
    auto services = std::make_unique<ShellServices>(
        scheduler, [&pairing] { pairing.getQR(); }, [](const QUrl& url) { return QDesktopServices::openUrl(url); });
    // Connected while services is still held here: once it is moved into install, services.get()
    // no longer points at it.
    QObject::connect(&pairing, &QrManager::qrRequestFailed, services.get(), &ShellServices::qrRequestFailed);
    QObject::connect(&pairing, &QrManager::pairingFailed, services.get(), &ShellServices::pairingFailed);
    ShellServices::install(std::move(services));
    // Autostart is given the running executable's own path.
    UserSettings::install(std::make_unique<UserSettings>(UserSettings::defaultFilePath(),
        Autostart(Autostart::defaultFolder(), QCoreApplication::applicationFilePath())));
    DownloadRegister::install(std::make_unique<DownloadRegister>());
    ContentChecks::install(std::make_unique<ContentChecks>());
    FileSends::install(std::make_unique<FileSends>());

#ifdef Q_OS_WIN
    TrayNotifier notifier;
#else
    DbusNotifier notifier(QDBusConnection::sessionBus());
#endif
    MessageNotifications notifications(notifier, session);
    SpellChecker::install(
        std::make_unique<SpellChecker>(SpellChecker::defaultFolders(), SpellChecker::defaultWordListPath()));
    const UserSettings& settings = UserSettings::instance();
    // Both settings are read again in full on each change. SpellChecker is installed just above,
    // so installedOrNull is not null here.
    const auto applySettings = [&notifications, &settings] {
        notifications.setEnabled(settings.notifications());
        applySpellingSettings(settings, *SpellChecker::installedOrNull());
    };
    applySettings();
    // With notifications as the context object, the connection ends if notifications is destroyed
    // first.
    QObject::connect(&settings, &UserSettings::changed, &notifications, applySettings);
    // Read before the program sets its own palette, which hides the platform theme's.
    DesktopColorScheme desktopScheme(QDBusConnection::sessionBus());
    followColorScheme(settings, desktopScheme, &desktopScheme);

    QQmlApplicationEngine engine;
    // Network rules are set before loading, so no QML is fetched without them.
    restrictNetworkAccess(engine);
    registerImageProviders(engine);
    // Queued so that a failure during load ends the event loop with status 1 once exec runs.
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    // loadFromModule arrives only in Qt 6.5.
    engine.load(QUrl(u"qrc:/qt/qml/Vexora/Ui/qml/Main.qml"_qs));
    // A QML load that yields no root object ends the program with status 1.
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    // The root object must be a window; anything else also ends the program with status 1.
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window) {
        return 1;
    }
    placeWindow(*window);
    // With no system tray the pointer stays null, and settings are told so they can hide tray
    // options.
    std::unique_ptr<TrayIcon> tray = TrayIcon::available() ? std::make_unique<TrayIcon>() : nullptr;
    UserSettings::instance().setTrayAvailable(tray != nullptr);
    LauncherEntry launcher(QDBusConnection::sessionBus(), QGuiApplication::desktopFileName() + u".desktop"_qs);
    DesktopPresence presence(*window, tray.get(), launcher, UserSettings::instance());
    if (tray) {
        QObject::connect(tray.get(), &TrayIcon::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    // The window stays hidden only when startsHidden says so for these arguments and tray
    // availability.
    if (!DesktopPresence::startsHidden(QCoreApplication::arguments(), tray != nullptr)) {
        presence.showWindow();
    }
    // A later launch that hands over to this instance shows and raises the window.
    QObject::connect(&singleInstance, &SingleInstance::activationRequested, &presence, &DesktopPresence::showWindow);

    const int status = QGuiApplication::exec();
    return status;
}
