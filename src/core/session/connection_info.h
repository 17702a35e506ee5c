#pragma once

#include <QByteArray>
#include <QString>

namespace vexora {

// TLS material of one pairing, read by the upload and download clients.
struct VXTLSInfo {
    QByteArray certificateChain; // PEM certificates presented to servers
    QByteArray privateKey; // PEM private key of the client certificate
    QByteArray trustedCertificates; // PEM certificates a server's certificate must chain to
};

// The parameters of one MQTT link.
struct ConnectionInfo {
    QByteArray trustedCertificates;
    QByteArray certificateChain;
    QByteArray privateKey;
    QString host;
    int port = 0;
    QString clientIdentifier;
    QString userTopic;
    QString auxTopic;
};

// One packet received from the broker.
struct MQTTMessage {
    QByteArray payload;
};

} // namespace vexora
