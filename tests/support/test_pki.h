#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace vexora::test {

// A certificate with its private key, both PEM.
struct PemIdentity {
    QByteArray certificate;
    QByteArray privateKey;
};

// A throw-away certificate authority made at test time with OpenSSL: a CA, a server
// certificate, and client certificates on demand. Nothing is written to disk.
class TestPki {
public:
    // `serverNames` go into the server certificate's subject alternative names (IP addresses
    // or DNS names).
    explicit TestPki(const QString& caName = QStringLiteral("Vexora Test CA"),
        const QStringList& serverNames = { QStringLiteral("127.0.0.1"), QStringLiteral("localhost") });
    ~TestPki();
    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

    [[nodiscard]] const QByteArray& caCertificate() const;
    [[nodiscard]] const PemIdentity& server() const;
    // Another server certificate (EC P-256, signed by this CA) for the given names.
    [[nodiscard]] PemIdentity issueServer(const QString& commonName, const QStringList& serverNames) const;
    // A client certificate (RSA 2048, signed by this CA). Its private key is a PKCS#8 PEM whose
    // Base64 body is one single line, the form the pairing API hands over.
    [[nodiscard]] PemIdentity issueClient(const QString& commonName) const;

private:
    struct Authority;
    std::unique_ptr<Authority> authority_;
    QByteArray caCertificate_;
    PemIdentity server_;
};

} // namespace vexora::test
