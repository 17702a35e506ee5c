/*
 * Applies the Salsa20 keystream of one file through libsodium. The key and nonce sizes are checked
 * once, in the constructor, and the block counter is kept between pieces so that successive calls
 * continue the same stream.
 */
#include "transfer/file_keystream.h"

#include "util/sodium_init.h"

#include <sodium.h>

namespace vexora {

// The constructor checks sizes against the class constants, and these asserts tie those constants
// to the sizes the cipher takes.
static_assert(crypto_stream_salsa20_KEYBYTES == FileKeystream::keyBytes);
static_assert(crypto_stream_salsa20_NONCEBYTES == FileKeystream::nonceBytes);

FileKeystream::FileKeystream(QByteArray key, QByteArray nonce)
    : key_(std::move(key))
    , nonce_(std::move(nonce))
{
    ensureSodium();
    if (key_.size() != keyBytes || nonce_.size() != nonceBytes) {
        throw FileSealingError("A file key must have 32 bytes and a file nonce 8");
    }
}

QByteArray FileKeystream::encipher(QByteArrayView bytes, bool final)
{
    QByteArray out = bytes.toByteArray();
    out.truncate(encipherInPlace(out.data(), out.size(), final));
    return out;
}

qsizetype FileKeystream::encipherInPlace(char* bytes, qsizetype size, bool final)
{
    const qsizetype wholeBlocks = size / blockBytes;
    // A non-final piece is cut to whole blocks: with size 150, two blocks give length 128, and the
    // last 22 bytes are left untouched for the caller to send again.
    const qsizetype length = final ? size : wholeBlocks * blockBytes;
    if (length > 0) {
        auto* data = reinterpret_cast<unsigned char*>(bytes);
        crypto_stream_salsa20_xor_ic(data, data, static_cast<unsigned long long>(length),
            reinterpret_cast<const unsigned char*>(nonce_.constData()), static_cast<uint64_t>(blockCounter_),
            reinterpret_cast<const unsigned char*>(key_.constData()));
    }
    // With size 150 the counter moves by 2 whether or not the piece is final, so the 22-byte tail
    // of a final piece is not counted.
    blockCounter_ += wholeBlocks;
    return length;
}

} // namespace vexora
