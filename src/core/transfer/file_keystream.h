#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <stdexcept>

namespace vexora {

// A sealing or unsealing run that cannot go on (bad key material, unreadable or unwritable file).
class FileSealingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Salsa20/20 keystream that seals one attachment file: an 8-byte nonce followed by a 64-bit
// little-endian block counter that starts at 0 on the first byte of the file. Sealing and
// unsealing are the same XOR. The stream is applied piece by piece; every piece but the last
// must be a whole number of 64-byte blocks so that the counter carries over exactly.
class FileKeystream {
public:
    static constexpr qsizetype keyBytes = 32;
    static constexpr qsizetype nonceBytes = 8;
    static constexpr qsizetype blockBytes = 64;

    // Throws FileSealingError unless the key has 32 bytes and the nonce 8.
    FileKeystream(QByteArray key, QByteArray nonce);

    // Applies the stream at the current block counter: to all of `bytes` when `final`, otherwise
    // to their largest prefix of whole blocks. Returns the processed bytes (as long as that prefix)
    // and advances the counter by bytes.size() / 64.
    [[nodiscard]] QByteArray encipher(QByteArrayView bytes, bool final);
    // The same transform over `bytes` in place; returns the length of the processed prefix. Saves
    // a copy per piece where the caller owns the bytes.
    qsizetype encipherInPlace(char* bytes, qsizetype size, bool final);
    // Unsealing of a downloaded file: the same transform.
    [[nodiscard]] QByteArray decipher(QByteArrayView bytes, bool final) { return encipher(bytes, final); }

    [[nodiscard]] qint64 blockCounter() const { return blockCounter_; }

private:
    QByteArray key_;
    QByteArray nonce_;
    qint64 blockCounter_ = 0;
};

} // namespace vexora
