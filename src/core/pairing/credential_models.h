#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vexora {

// The pairing API's answer to the QR request.
struct ApiAccessInfo {
    std::optional<QString> accessToken;
    std::optional<QString> qr;
    std::optional<QString> verifyKey; // the desktop's own verify key in hex once received
    bool updateAvailable = false;
    bool updateRequired = false;
};

// One broker endpoint.
struct MQTTServerInfo {
    std::optional<QString> host;
    std::optional<int> port;
};

// The pairing API's answer once the phone has accepted the desktop.
struct MQTTConnectionInfo {
    QString privateKey; // PEM text of the RSA key generated for the poll
    std::optional<QString> clientCertificate;
    std::optional<QString> deviceCertificate;
    std::optional<QByteArray> phoneKey;
    std::optional<QString> userTopic;
    std::optional<QString> auxTopic;
    QList<MQTTServerInfo> mqttServers;
};

} // namespace vexora
