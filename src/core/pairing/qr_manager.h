#pragma once

#include "pairing/credential_models.h"
#include "util/clock.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace vexora {

class MasterController;

// The phone has not accepted the desktop yet: the poll asks again.
class AuxDeviceNotYetReadyException : public std::runtime_error {
public:
    AuxDeviceNotYetReadyException()
        : std::runtime_error("Aux device not yet ready")
    {
    }
};

// The pairing API client. Each getQR() starts an attempt of its own — fresh keys, a QR
// request, then polling until the phone accepts — that ends in MasterController::activate or
// in one log line. Earlier attempts keep polling until they end.
class QrManager final : public QObject {
    Q_OBJECT
public:
    using SystemRoots = std::function<QList<QSslCertificate>()>;

    // `baseUrl` gets "/get_qr" and "/query_aux" appended. The pairing API is trusted through
    // the system roots (read once, from `systemRoots`) plus `extraTrusted`.
    QrManager(MasterController& controller, Scheduler& scheduler, QUrl baseUrl, QList<QSslCertificate> extraTrusted,
        SystemRoots systemRoots = &QSslConfiguration::systemCaCertificates, QObject* parent = nullptr);
    ~QrManager() override;

    void getQR();

    // The certificates built into this application for the pairing API.
    [[nodiscard]] static QList<QSslCertificate> builtInTrustedCertificates();

signals:
    // An attempt ended before a code could be shown, so the screen can offer a new one.
    void qrRequestFailed();
    // An attempt ended for a reason that no waiting cures (the pairing API's certificate was
    // refused, or the phone's key is unusable), also after its code was shown.
    void pairingFailed();

private:
    friend class PairingAttempt;

    [[nodiscard]] const QList<QSslCertificate>& trustAnchors();

    MasterController& controller_;
    Scheduler& scheduler_;
    QUrl baseUrl_;
    QList<QSslCertificate> extraTrusted_;
    SystemRoots systemRoots_;
    std::optional<QList<QSslCertificate>> trustAnchors_;
    QNetworkAccessManager* network_;
};

} // namespace vexora
