#include "pages/qr_screen_controller.h"

#include "rules/window.h"
#include "session/master_controller.h"
#include "shell/shell_services.h"

#include <QUrl>

namespace vexora {

namespace {

using namespace std::chrono_literals;

// An unused code is replaced after this long.
constexpr Millis qrRefreshDelay = 540s;
// The pairing client retries an unreachable server for a long time; after this long without a
// code the screen says so and offers a new attempt (a code that comes later still shows).
constexpr Millis qrPatience = 20s;

} // namespace

QrScreenController::QrScreenController(QObject* parent)
    : QObject(parent)
    , versionLine_(display::versionLine(ShellServices::instance().appVersion, ShellServices::instance().buildNumber))
{
    connect(&MasterController::instance(), &MasterController::lifeCycleStream, this, &QrScreenController::onLifeCycle);
    connect(&ShellServices::instance(), &ShellServices::qrRequestFailed, this, &QrScreenController::onQrRequestFailed);
    connect(&ShellServices::instance(), &ShellServices::pairingFailed, this, &QrScreenController::onPairingFailed);
}

QString QrScreenController::stateText() const
{
    switch (state_) {
    case Splash:
        return u"Vexora Desktop"_qs;
    case Generating:
        return u"Generating QR code..."_qs;
    case CodeFailed:
        return u"Could not get a QR code"_qs;
    case PairingFailed:
        return u"Could not pair with the phone"_qs;
    case Pairing:
        return u"Pairing with mobile device..."_qs;
    case Fetching:
        return u"Fetching data from mobile device..."_qs;
    case Reconnecting:
        return u"Reconnecting..."_qs;
    case ShowingCode:
    case Home:
    case UpdateRequired:
        return {};
    }
    return {};
}

void QrScreenController::setRouter(Router* router)
{
    if (router_ != router) {
        router_ = router;
        emit routerChanged();
    }
}

void QrScreenController::componentComplete()
{
    ShellServices::instance().requestQr();
}

void QrScreenController::refreshQr()
{
    ShellServices::instance().requestQr();
}

void QrScreenController::openDownloads()
{
    ShellServices::instance().openDownloadsPage();
}

void QrScreenController::onLifeCycle(int value)
{
    switch (value) {
    case MasterController::RequestingQR:
        setState(Generating);
        break;
    case MasterController::QRReceived: {
        const QString payload = display::qrPayload(MasterController::instance().accessInfo.qr.value_or(QString()));
        qrSource_ = u"image://qr/"_qs + QString::fromLatin1(QUrl::toPercentEncoding(payload));
        // One check per shown code: a newer code gets its own full period.
        refreshTimer_.startSingleShot(ShellServices::instance().scheduler(), qrRefreshDelay, [this] {
            if (awaitingScan_) {
                ShellServices::instance().requestQr();
            }
        });
        setState(ShowingCode);
        break;
    }
    case MasterController::Connecting:
        stopAwaitingScan();
        setState(Pairing);
        break;
    case MasterController::AwaitingInitialData:
        stopAwaitingScan();
        setState(Fetching);
        break;
    case MasterController::Ready:
        stopAwaitingScan();
        setState(Home);
        break;
    case MasterController::Disconnected:
        stopAwaitingScan();
        if (router_ && router_->depth() > 0) {
            router_->pop();
        }
        setState(Reconnecting);
        break;
    case MasterController::UpdateRequired:
        setState(UpdateRequired);
        break;
    default:
        setState(Splash);
        break;
    }
}

void QrScreenController::onQrRequestFailed()
{
    // Only the attempt the screen is waiting for matters; a code already shown stays.
    if (state_ == Generating) {
        setState(CodeFailed);
    }
}

void QrScreenController::onPairingFailed()
{
    // The code on screen, if any, can no longer pair; the user starts a new attempt.
    if (state_ == Generating || state_ == ShowingCode || state_ == CodeFailed) {
        refreshTimer_.stop();
        setState(PairingFailed);
    }
}

void QrScreenController::setState(State state)
{
    if (state == Generating) {
        patienceTimer_.startSingleShot(
            ShellServices::instance().scheduler(), qrPatience, [this] { onQrRequestFailed(); });
    } else if (state != CodeFailed && state != PairingFailed) {
        patienceTimer_.stop();
    }
    // Every lifecycle value redraws, also a repeated one (a new code in the same state).
    state_ = state;
    emit stateChanged();
}

void QrScreenController::stopAwaitingScan()
{
    refreshTimer_.stop();
    if (awaitingScan_) {
        awaitingScan_ = false;
        emit awaitingScanChanged();
    }
}

} // namespace vexora
