#include "transfer/file_keystream.h"

#include "util/sodium_init.h"

#include <sodium.h>

namespace vexora {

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
    const qsizetype wholeBlocks = bytes.size() / blockBytes;
    const qsizetype length = final ? bytes.size() : wholeBlocks * blockBytes;
    QByteArray out(length, Qt::Uninitialized);
    if (length > 0) {
        crypto_stream_salsa20_xor_ic(reinterpret_cast<unsigned char*>(out.data()),
            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long long>(length),
            reinterpret_cast<const unsigned char*>(nonce_.constData()), static_cast<uint64_t>(blockCounter_),
            reinterpret_cast<const unsigned char*>(key_.constData()));
    }
    blockCounter_ += wholeBlocks;
    return out;
}

} // namespace vexora
