#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

class QObject;

namespace vexora {

// RSA key generation or encoding failed inside OpenSSL.
class RsaKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A public key as its SubjectPublicKeyInfo DER.
struct RsaPublicKey {
    QByteArray der;
};

// A private key as its PKCS#8 PrivateKeyInfo DER (wrapping the PKCS#1 RSAPrivateKey).
struct RsaPrivateKey {
    QByteArray der;
};

struct RsaKeyPair {
    RsaPublicKey publicKey;
    RsaPrivateKey privateKey;
};

// The RSA key pair of one pairing poll: 2048 bits (two 1024-bit primes), public exponent 65537,
// drawn from OpenSSL's own seeded DRBG. The keys are held as plain DER bytes so that a pair
// made on a worker thread is handed over whole, with nothing shared.
class RsaKeyHelper {
public:
    static constexpr int modulusBits = 2048;
    static constexpr unsigned publicExponent = 65537;

    using OnGenerated = std::function<void(RsaKeyPair pair)>;
    using OnFailed = std::function<void(const QString& message)>;

    // Blocks the calling thread for the whole generation (a noticeable time); the UI thread
    // uses generateKeyPairInBackground. Throws RsaKeyError when OpenSSL fails.
    [[nodiscard]] static RsaKeyPair generateKeyPair();

    // Generates on the thread pool and calls back on the thread of `context`, after this call
    // has returned. Nothing is called once `context` has been destroyed.
    static void generateKeyPairInBackground(QObject* context, OnGenerated onGenerated, OnFailed onFailed);

    // PEM texts with the whole Base64 body on one line: begin line, "\r\n", Base64, "\r\n",
    // end line, and no final line break.
    [[nodiscard]] static QString encodePublicKeyToPem(const RsaPublicKey& publicKey);
    [[nodiscard]] static QString encodePrivateKeyToPem(const RsaPrivateKey& privateKey);
};

} // namespace vexora
