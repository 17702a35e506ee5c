/*
 * Provides one ShellServices object for the whole process, kept in a function-local unique_ptr.
 * instance() creates a default on first use, with a Qt scheduler and no QR or URL callbacks.
 * install() replaces the held object and destroys the previous one. requestQr and
 * openDownloadsPage call the stored callbacks only when they are set.
 */
#include "shell_services.h"

#include "display_rules.h"
#include "util/clock.h"
#include "util/log.h"
#include "vexora/build_settings.h"

#include <QCoreApplication>
#include <QDebug>

namespace vexora {

namespace {

std::unique_ptr<ShellServices>& installed()
{
    static std::unique_ptr<ShellServices> services;
    return services;
}

} // namespace

ShellServices::ShellServices(Scheduler& scheduler, QrRequester requestQr, UrlOpener openUrl, QObject* parent)
    : QObject(parent)
    , appVersion(QCoreApplication::applicationVersion())
    , buildNumber(QString::fromLatin1(build::buildNumber))
    , downloadsUrl(QString::fromLatin1(build::downloadsUrl))
    , scheduler_(scheduler)
    , requestQr_(std::move(requestQr))
    , openUrl_(std::move(openUrl))
{
}

ShellServices& ShellServices::instance()
{
    auto& services = installed();
    if (!services) {
        // The default scheduler is a function-local static, so it lives until program exit, longer
        // than any services object built on it.
        static QtScheduler systemScheduler;
        services = std::make_unique<ShellServices>(systemScheduler, QrRequester {}, UrlOpener {});
    }
    return *services;
}

void ShellServices::install(std::unique_ptr<ShellServices> services)
{
    installed() = std::move(services);
}

void ShellServices::requestQr() const
{
    if (requestQr_) {
        requestQr_();
    }
}

void ShellServices::openDownloadsPage() const
{
    const QString address = display::downloadsPageAddress(downloadsUrl);
    // Logged when no opener is set or when the opener reports failure; nothing else happens.
    if (!openUrl_ || !openUrl_(QUrl(address))) {
        qCInfo(lcUi).noquote() << u"Could not launch "_qs + address;
    }
}

} // namespace vexora
