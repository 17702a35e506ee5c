#include "support/test_pki.h"

#include <QHostAddress>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <string>

namespace vexora::test {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

void check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("test PKI: ") + what);
    }
}

PkeyPtr ecKey()
{
    PkeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EC key generation");
    return key;
}

PkeyPtr rsaKey()
{
    PkeyPtr key(EVP_RSA_gen(2048));
    check(key != nullptr, "RSA key generation");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "certificate extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509Ptr newCertificate(const QString& commonName, EVP_PKEY* subjectKey)
{
    X509Ptr certificate(X509_new());
    check(certificate != nullptr, "certificate allocation");
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7L * 24 * 3600);
    X509_set_pubkey(certificate.get(), subjectKey);
    const QByteArray name = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate.get()), "CN", MBSTRING_UTF8,
        reinterpret_cast<const unsigned char*>(name.constData()), static_cast<int>(name.size()), -1, 0);
    return certificate;
}

void sign(X509* certificate, X509* issuer, EVP_PKEY* issuerKey)
{
    X509_set_issuer_name(certificate, X509_get_subject_name(issuer));
    check(X509_sign(certificate, issuerKey, EVP_sha256()) > 0, "signing");
}

QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

QByteArray certificatePem(X509* certificate)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), certificate) == 1, "certificate PEM");
    return bioBytes(bio.get());
}

QByteArray keyPem(EVP_PKEY* key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
    return bioBytes(bio.get());
}

QByteArray oneLinePkcs8Pem(EVP_PKEY* key)
{
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key);
    check(info != nullptr, "PKCS#8 conversion");
    unsigned char* der = nullptr;
    const int length = i2d_PKCS8_PRIV_KEY_INFO(info, &der);
    PKCS8_PRIV_KEY_INFO_free(info);
    check(length > 0, "PKCS#8 encoding");
    const QByteArray body = QByteArray(reinterpret_cast<const char*>(der), length).toBase64();
    OPENSSL_free(der);
    return QByteArrayLiteral("-----BEGIN PRIVATE KEY-----\r\n") + body
        + QByteArrayLiteral("\r\n-----END PRIVATE KEY-----");
}

QByteArray subjectAltNames(const QStringList& names)
{
    QStringList entries;
    for (const QString& name : names) {
        entries << (QHostAddress(name).isNull() ? QStringLiteral("DNS:") : QStringLiteral("IP:")) + name;
    }
    return entries.join(u',').toUtf8();
}

} // namespace

struct TestPki::Authority {
    PkeyPtr key;
    X509Ptr certificate;
};

TestPki::TestPki(const QString& caName, const QStringList& serverNames)
    : authority_(std::make_unique<Authority>())
{
    authority_->key = ecKey();
    authority_->certificate = newCertificate(caName, authority_->key.get());
    X509* ca = authority_->certificate.get();
    addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca, ca, NID_subject_key_identifier, "hash");
    sign(ca, ca, authority_->key.get());
    caCertificate_ = certificatePem(ca);
    server_ = issueServer(QStringLiteral("Vexora test server"), serverNames);
}

TestPki::~TestPki() = default;

const QByteArray& TestPki::caCertificate() const
{
    return caCertificate_;
}

const PemIdentity& TestPki::server() const
{
    return server_;
}

PemIdentity TestPki::issueServer(const QString& commonName, const QStringList& serverNames) const
{
    PkeyPtr key = ecKey();
    X509Ptr server = newCertificate(commonName, key.get());
    X509* ca = authority_->certificate.get();
    addExtension(server.get(), ca, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca, NID_ext_key_usage, "serverAuth");
    addExtension(server.get(), ca, NID_subject_alt_name, subjectAltNames(serverNames).constData());
    sign(server.get(), ca, authority_->key.get());
    return PemIdentity { certificatePem(server.get()), keyPem(key.get()) };
}

PemIdentity TestPki::issueClient(const QString& commonName) const
{
    PkeyPtr key = rsaKey();
    X509Ptr client = newCertificate(commonName, key.get());
    X509* ca = authority_->certificate.get();
    addExtension(client.get(), ca, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(client.get(), ca, NID_ext_key_usage, "clientAuth");
    sign(client.get(), ca, authority_->key.get());
    return PemIdentity { certificatePem(client.get()), oneLinePkcs8Pem(key.get()) };
}

} // namespace vexora::test
