#pragma once

#include "pairing/credential_models.h"
#include "util/clock.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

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
    // `baseUrl` gets "/get_qr" and "/query_aux" appended. The pairing API is trusted through
    // the system roots plus `extraTrusted`.
    QrManager(MasterController& controller, Scheduler& scheduler, QUrl baseUrl, QList<QSslCertificate> extraTrusted,
        QObject* parent = nullptr);
    ~QrManager() override;

    void getQR();

    // The certificates built into this application for the pairing API.
    [[nodiscard]] static QList<QSslCertificate> builtInTrustedCertificates();

signals:
    // An attempt ended before a code could be shown, so the screen can offer a new one.
    void qrRequestFailed();

private:
    friend class PairingAttempt;

    MasterController& controller_;
    Scheduler& scheduler_;
    QUrl baseUrl_;
    QList<QSslCertificate> extraTrusted_;
    QNetworkAccessManager* network_;
};

} // namespace vexora
