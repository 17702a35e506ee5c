#include "session/tls_context.h"

#include <QHostAddress>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vexora {

void SslContextFree::operator()(SSL_CTX* context) const
{
    SSL_CTX_free(context);
}

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

[[noreturn]] void fail(const std::string& what)
{
    // OpenSSL's reason text names the failing step, never the bytes it was given.
    const unsigned long code = ERR_peek_last_error();
    std::string message = "TLS setup: " + what;
    if (code != 0) {
        message += ": ";
        message += ERR_reason_error_string(code) != nullptr ? ERR_reason_error_string(code) : "unknown error";
    }
    ERR_clear_error();
    throw std::runtime_error(message);
}

BioPtr memoryBio(const QByteArray& bytes)
{
    BioPtr bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
    if (!bio) {
        fail("cannot allocate a memory buffer");
    }
    return bio;
}

std::vector<X509Ptr> readCertificates(const QByteArray& pem, const char* what)
{
    std::vector<X509Ptr> certificates;
    BioPtr bio = memoryBio(pem);
    while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        certificates.emplace_back(certificate);
    }
    // Reaching the end of the bundle is the expected way out of the loop.
    ERR_clear_error();
    if (certificates.empty()) {
        fail(std::string("no certificate in the ") + what);
    }
    return certificates;
}

PkeyPtr readPrivateKey(const QByteArray& pem)
{
    BioPtr bio = memoryBio(pem);
    PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key) {
        fail("unreadable private key");
    }
    return key;
}

void trustOnly(SSL_CTX* context, const std::vector<X509Ptr>& anchors)
{
    // A fresh context's store is empty; the default verify paths are never loaded.
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    for (const X509Ptr& anchor : anchors) {
        if (X509_STORE_add_cert(store, anchor.get()) != 1) {
            const unsigned long code = ERR_peek_last_error();
            if (ERR_GET_REASON(code) != X509_R_CERT_ALREADY_IN_HASH_TABLE) {
                fail("cannot trust a certificate");
            }
            ERR_clear_error();
        }
    }
}

void presentIdentity(SSL_CTX* context, std::vector<X509Ptr> chain, const PkeyPtr& key)
{
    auto leaf = chain.end();
    for (auto it = chain.begin(); it != chain.end(); ++it) {
        if (X509_check_private_key(it->get(), key.get()) == 1) {
            leaf = it;
            break;
        }
    }
    ERR_clear_error(); // mismatches of the other certificates
    if (leaf == chain.end()) {
        fail("no certificate of the chain matches the private key");
    }
    if (SSL_CTX_use_certificate(context, leaf->get()) != 1 || SSL_CTX_use_PrivateKey(context, key.get()) != 1) {
        fail("cannot use the client certificate");
    }
    for (auto it = chain.begin(); it != chain.end(); ++it) {
        if (it != leaf && SSL_CTX_add1_chain_cert(context, it->get()) != 1) {
            fail("cannot add a chain certificate");
        }
    }
}

// The connection may be made to a looked-up address; the server still learns the name it is
// reached by (SNI), set when the handshake starts and before the first message is written.
void nameTheServer(const SSL* constSsl, int where, int)
{
    if ((where & SSL_CB_HANDSHAKE_START) != 0) {
        SSL* ssl = const_cast<SSL*>(constSsl); // the callback's type is const; the object is ours
        // No name for an expected IP address: a literal address is no server name.
        SSL_set_tlsext_host_name(ssl, X509_VERIFY_PARAM_get0_host(SSL_get0_param(ssl), 0));
    }
}

void expectPeer(SSL_CTX* context, const QString& host)
{
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(context);
    const QByteArray name = host.toUtf8();
    const bool isAddress = !QHostAddress(host).isNull();
    const int ok = isAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, name.constData())
                             : X509_VERIFY_PARAM_set1_host(param, name.constData(), static_cast<size_t>(name.size()));
    if (ok != 1) {
        fail("cannot set the expected broker name");
    }
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_info_callback(context, &nameTheServer);
}

} // namespace

SslContextPtr makeClientTlsContext(const ConnectionInfo& info)
{
    if (info.host.isEmpty()) {
        fail("no broker host");
    }
    SslContextPtr context(SSL_CTX_new(TLS_client_method()));
    if (!context) {
        fail("cannot create a context");
    }
    trustOnly(context.get(), readCertificates(info.trustedCertificates, "trusted certificates"));
    presentIdentity(
        context.get(), readCertificates(info.certificateChain, "certificate chain"), readPrivateKey(info.privateKey));
    expectPeer(context.get(), info.host);
    return context;
}

} // namespace vexora
