/*
 * Carries what screens take from the composition root: a scheduler reference, a callback that
 * starts pairing, a callback that opens an address, and version strings read once at construction.
 * Both callbacks may be empty: requestQr then does nothing and opening an address reports failure.
 * makeInert builds an instance with no callbacks for use before installation.
 */
#include "shell/shell_services.h"

#include "rules/window.h"
#include "util/clock.h"
#include "util/log.h"
#include "vexora/build_settings.h"

#include <QCoreApplication>
#include <QDebug>

namespace vexora {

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

// The ManualScheduler is a function-local static, so the returned object's reference to it
// outlives this call; every inert instance shares that one scheduler.
std::unique_ptr<ShellServices> ShellServices::makeInert()
{
    qCInfo(lcUi, "ShellServices used before it was installed");
    static ManualScheduler stillTime;
    return std::make_unique<ShellServices>(stillTime, QrRequester {}, UrlOpener {});
}

void ShellServices::requestQr() const
{
    if (requestQr_) {
        requestQr_();
    }
}

// An absent opener and an opener returning false both end in the same log line.
void ShellServices::openDownloadsPage() const
{
    const QString address = display::downloadsPageAddress(downloadsUrl);
    if (!openUrl_ || !openUrl_(QUrl(address))) {
        qCInfo(lcUi).noquote() << u"Could not launch "_qs + address;
    }
}

} // namespace vexora
