/*
 * Builds the Qt TLS configuration for the object server from a pairing's PEM material. The CA list
 * is replaced by the pairing's trusted certificates and the peer must verify against it. The
 * client key is parsed with OpenSSL, re-encoded as PKCS#8 DER for Qt, and paired with the
 * certificate in the chain whose public key matches it, which is moved to the front. When no
 * usable key or matching certificate is found, no client identity is set, but the configuration is
 * still returned.
 */
#include "transfer/transfer_tls.h"

#include "util/log.h"

#include <QDebug>
#include <QSslCertificate>
#include <QSslKey>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>

namespace vexora {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

Pkey readPrivateKey(const QByteArray& pem)
{
    // The BIO only reads from the array's bytes, so `pem` must outlive it; the unique_ptr frees it
    // on return.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), &BIO_free);
    // Null when the BIO could not be made or the PEM yields no private key; the caller treats both
    // the same.
    return Pkey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

std::optional<QSsl::KeyAlgorithm> algorithmOf(EVP_PKEY* key)
{
    // Only RSA, EC and DSA map to a Qt algorithm; any other key type gives nullopt, and no client
    // certificate is presented.
    switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA:
        return QSsl::Rsa;
    case EVP_PKEY_EC:
        return QSsl::Ec;
    case EVP_PKEY_DSA:
        return QSsl::Dsa;
    default:
        return std::nullopt;
    }
}

// Qt reads keys by algorithm and in DER most reliably; PKCS#8 DER serves every algorithm.
QByteArray pkcs8Der(EVP_PKEY* key)
{
    unsigned char* der = nullptr;
    std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> info(
        EVP_PKEY2PKCS8(key), &PKCS8_PRIV_KEY_INFO_free);
    // A length of zero or less means the conversion or encoding failed, and the empty result makes
    // the QSslKey below null.
    const int length = info ? i2d_PKCS8_PRIV_KEY_INFO(info.get(), &der) : -1;
    if (length <= 0) {
        return {};
    }
    QByteArray bytes(reinterpret_cast<const char*>(der), length);
    // The key bytes now live in `bytes`, so the OpenSSL buffer is overwritten before it is freed.
    OPENSSL_cleanse(der, static_cast<size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

bool certificateMatchesKey(const QSslCertificate& certificate, EVP_PKEY* key)
{
    const QByteArray der = certificate.toDer();
    const auto* data = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i_X509 advances the pointer it is given, so a separate `data` pointer is passed rather
    // than der's own.
    std::unique_ptr<X509, decltype(&X509_free)> x509(d2i_X509(nullptr, &data, der.size()), &X509_free);
    return x509 && X509_check_private_key(x509.get(), key) == 1;
}

// The presented chain starts with the certificate of our key; the rest follows in its order.
QList<QSslCertificate> chainForKey(QList<QSslCertificate> certificates, EVP_PKEY* key)
{
    for (qsizetype i = 0; i < certificates.size(); ++i) {
        if (certificateMatchesKey(certificates.at(i), key)) {
            // Only the match moves; the others keep their order: for [A, B, C] with C matching,
            // the result is [C, A, B].
            certificates.move(i, 0);
            return certificates;
        }
    }
    return {};
}

void presentClientCertificate(QSslConfiguration& config, const VXTLSInfo& tlsInfo)
{
    const Pkey key = readPrivateKey(tlsInfo.privateKey);
    const auto algorithm = key ? algorithmOf(key.get()) : std::nullopt;
    if (!algorithm) {
        qCInfo(lcTransfer).noquote() << u"Object server TLS: the client key cannot be read"_qs;
        return;
    }
    QByteArray der = pkcs8Der(key.get());
    const QSslKey sslKey(der, *algorithm, QSsl::Der, QSsl::PrivateKey);
    // QSslKey was built from this array, so the local DER copy is zeroed at once.
    der.fill(0);
    const QList<QSslCertificate> chain
        = chainForKey(QSslCertificate::fromData(tlsInfo.certificateChain, QSsl::Pem), key.get());
    // Both a null key and a missing matching certificate leave the configuration without any
    // client identity.
    if (sslKey.isNull() || chain.isEmpty()) {
        qCInfo(lcTransfer).noquote() << u"Object server TLS: no client certificate matches the client key"_qs;
        return;
    }
    config.setPrivateKey(sslKey);
    config.setLocalCertificateChain(chain);
}

} // namespace

QSslConfiguration mutualTlsConfiguration(const VXTLSInfo& tlsInfo)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Replacing the CA list also stops Qt from loading system roots on demand.
    config.setCaCertificates(QSslCertificate::fromData(tlsInfo.trustedCertificates, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    presentClientCertificate(config, tlsInfo);
    return config;
}

} // namespace vexora
