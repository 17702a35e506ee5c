/*
 * Generates a 2048-bit RSA key pair through OpenSSL's EVP interface, encodes each half as DER and
 * renders it as one-line PEM text. generateKey builds and runs a key-generation context, encodeDer
 * serialises the key in a chosen structure, and generateKeyPair joins them, freeing the native key
 * when it returns. generateKeyPairInBackground runs generateKeyPair on the global thread pool
 * behind a QPromise and reports through a QFutureWatcher owned by the caller's context, so the
 * callbacks run on that context's thread. Every OpenSSL failure becomes an RsaKeyError naming the
 * step and the first queued OpenSSL reason.
 */
#include "pairing/rsa_pem.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>

namespace vexora {

namespace {

// Deleters for std::unique_ptr, so each OpenSSL object is freed on every path, including when
// fail() throws halfway through a step.
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BignumFree {
    void operator()(BIGNUM* number) const { BN_free(number); }
};
struct EncoderCtxFree {
    void operator()(OSSL_ENCODER_CTX* ctx) const { OSSL_ENCODER_CTX_free(ctx); }
};

using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Takes the oldest error from this thread's OpenSSL queue for the message, then clears the rest so
// they cannot surface in a later, unrelated failure.
[[noreturn]] void fail(const char* step)
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    char reason[256] = {};
    ERR_error_string_n(code, reason, sizeof reason);
    throw RsaKeyError(std::string("RSA key generation failed at ") + step + ": " + reason);
}

// Key generation must be initialised before the parameter setters, which return 0 or less on
// failure; any failure among them is reported as the single step "parameters".
PkeyPtr generateKey()
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0) {
        fail("init");
    }
    std::unique_ptr<BIGNUM, BignumFree> exponent(BN_new());
    if (!exponent || BN_set_word(exponent.get(), RsaKeyHelper::publicExponent) != 1
        || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), RsaKeyHelper::modulusBits) <= 0
        || EVP_PKEY_CTX_set_rsa_keygen_primes(ctx.get(), 2) <= 0
        || EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), exponent.get()) <= 0) {
        fail("parameters");
    }
    EVP_PKEY* key = nullptr;
    // With `key` null, OpenSSL allocates a new key; ownership passes to the returned PkeyPtr.
    if (EVP_PKEY_generate(ctx.get(), &key) <= 0) {
        fail("generate");
    }
    return PkeyPtr(key);
}

// DER of the key in the given structure; the OpenSSL buffer is wiped before it is freed.
QByteArray encodeDer(const EVP_PKEY* key, int selection, const char* structure)
{
    // `selection` picks public-only or full key material, and `structure` picks the DER wrapping;
    // a failure is reported under the structure's name.
    std::unique_ptr<OSSL_ENCODER_CTX, EncoderCtxFree> ctx(
        OSSL_ENCODER_CTX_new_for_pkey(key, selection, "DER", structure, nullptr));
    unsigned char* data = nullptr;
    size_t length = 0;
    if (!ctx || OSSL_ENCODER_to_data(ctx.get(), &data, &length) != 1) {
        fail(structure);
    }
    // The bytes are copied before OPENSSL_clear_free zeroes the OpenSSL buffer over `length` bytes
    // and releases it.
    QByteArray der(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    OPENSSL_clear_free(data, length);
    return der;
}

QString toPem(const char* label, const QByteArray& der)
{
    // The two-argument arg() fills both occurrences of %1 with the label and %2 with the Base64
    // body.
    return QStringLiteral("-----BEGIN %1-----\r\n%2\r\n-----END %1-----")
        .arg(QLatin1StringView(label), QLatin1StringView(der.toBase64()));
}

} // namespace

RsaKeyPair RsaKeyHelper::generateKeyPair()
{
    // Both encodings come from this one key; if the second throws, PkeyPtr still frees the key.
    const PkeyPtr key = generateKey();
    return RsaKeyPair {
        RsaPublicKey { encodeDer(key.get(), EVP_PKEY_PUBLIC_KEY, "SubjectPublicKeyInfo") },
        RsaPrivateKey { encodeDer(key.get(), EVP_PKEY_KEYPAIR, "PrivateKeyInfo") },
    };
}

void RsaKeyHelper::generateKeyPairInBackground(QObject* context, OnGenerated onGenerated, OnFailed onFailed)
{
    // The watcher belongs to the context: if the context goes first, so does the watcher and
    // with it every pending report.
    auto* watcher = new QFutureWatcher<RsaKeyPair>(context);
    // With the watcher as context object, this slot runs on the watcher's thread, which is the
    // thread of `context`.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
        [watcher, onGenerated = std::move(onGenerated), onFailed = std::move(onFailed)] {
            // Scheduled first, so the watcher is released on every return path below.
            watcher->deleteLater();
            RsaKeyPair pair;
            try {
                // result() rethrows the exception stored by the pool job; std::exception messages
                // are passed on, anything else gets a fixed text.
                pair = watcher->future().result();
            } catch (const std::exception& error) {
                onFailed(QString::fromUtf8(error.what()));
                return;
            } catch (...) {
                onFailed(u"RSA key generation failed"_qs);
                return;
            }
            onGenerated(std::move(pair));
        });

    // Shared ownership lets the pool job keep the promise alive while the watcher follows its
    // future; the watcher is attached before the job is queued, so it sees the finish.
    auto promise = std::make_shared<QPromise<RsaKeyPair>>();
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise] {
        try {
            promise->addResult(generateKeyPair());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // The pool keeps its threads: OpenSSL's per-thread state goes with the job, not with them.
        OPENSSL_thread_stop();
        // finish() comes after either the result or the exception is stored, which is what fires
        // the watcher's finished signal.
        promise->finish();
    });
}

QString RsaKeyHelper::encodePublicKeyToPem(const RsaPublicKey& publicKey)
{
    return toPem("PUBLIC KEY", publicKey.der);
}

QString RsaKeyHelper::encodePrivateKeyToPem(const RsaPrivateKey& privateKey)
{
    return toPem("PRIVATE KEY", privateKey.der);
}

} // namespace vexora
