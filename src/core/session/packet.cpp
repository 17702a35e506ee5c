/*
 * Seals and opens the packets exchanged with the phone, and frames or reads them. PacketBox
 * derives one shared key from the communication key when it is built and uses that key for every
 * seal and open. The free functions in packet choose sealed or plain framing by whether a box is
 * given. read expects an opened packet whose first two bytes are the header.
 */
#include "session/packet.h"

#include "util/sodium_init.h"

#include <sodium.h>

#include <cstring>

namespace vexora {

namespace {

// Gives the unsigned byte view that libsodium takes, over the array's own storage and without
// copying.
const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

} // namespace

// The shared key array in PacketBox is 32 bytes, and both wire layouts depend on the nonce and
// authenticator sizes matching the library's.
static_assert(crypto_box_BEFORENMBYTES == 32);
static_assert(crypto_box_NONCEBYTES == packet::nonceBytes);
static_assert(crypto_box_MACBYTES == packet::macBytes);

PacketBox::PacketBox(const CommunicationKey& key)
{
    ensureSodium();
    if (key.privateKey.size() != crypto_box_SECRETKEYBYTES || key.publicKey.size() != crypto_box_PUBLICKEYBYTES) {
        throw PacketError("Communication key must hold two 32-byte keys");
    }
    // Computing the shared key once here lets every seal and open skip the key exchange. A nonzero
    // result throws, so no box exists with an unusable key.
    if (crypto_box_beforenm(shared_.data(), bytes(key.publicKey), bytes(key.privateKey)) != 0) {
        throw PacketError("Communication key is unusable (weak public key)");
    }
}

PacketBox::~PacketBox()
{
    sodium_memzero(shared_.data(), shared_.size());
}

QByteArray PacketBox::seal(quint8 type, const QByteArray& command) const
{
    // Each packet gets a fresh random nonce, so the one shared key never seals two packets under
    // the same nonce.
    QByteArray nonce(packet::nonceBytes, Qt::Uninitialized);
    randombytes_buf(nonce.data(), static_cast<size_t>(nonce.size()));
    return sealWithNonce(type, command, nonce);
}

QByteArray PacketBox::sealWithNonce(quint8 type, const QByteArray& command, const QByteArray& nonce) const
{
    if (nonce.size() != packet::nonceBytes) {
        throw PacketError("A nonce must be 24 bytes");
    }
    const qsizetype plainSize = 1 + command.size();
    QByteArray plain(plainSize, Qt::Uninitialized);
    plain[0] = static_cast<char>(type);
    std::memcpy(plain.data() + 1, command.constData(), static_cast<size_t>(command.size()));

    // The packet is header, authenticator, ciphertext, then nonce. For a 10-byte command the
    // plaintext is 11 bytes and the packet is 2 + 16 + 11 + 24 = 53 bytes, with the nonce starting
    // at offset 29.
    QByteArray out(2 + packet::macBytes + plainSize + packet::nonceBytes, Qt::Uninitialized);
    out[0] = static_cast<char>(packet::header0);
    out[1] = static_cast<char>(packet::header1);
    // crypto_box_easy writes the authenticator followed by the ciphertext: exactly our layout.
    if (crypto_box_easy_afternm(
            bytes(out) + 2, bytes(plain), static_cast<unsigned long long>(plainSize), bytes(nonce), shared_.data())
        != 0) {
        throw PacketError("Packet too large to seal");
    }
    std::memcpy(out.data() + 2 + packet::macBytes + plainSize, nonce.constData(), packet::nonceBytes);
    // The plaintext copy is wiped before its buffer is released.
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return out;
}

QByteArray PacketBox::open(const QByteArray& packet) const
{
    constexpr qsizetype minimum = packet::nonceBytes + packet::macBytes;
    if (packet.size() < minimum) {
        throw PacketError("Sealed packet too short: " + std::to_string(packet.size()) + " bytes");
    }
    // Incoming packets carry the nonce first. A 100-byte packet gives 76 sealed bytes and a
    // 60-byte plaintext. A packet of exactly 40 bytes opens to an empty plaintext, which read then
    // rejects.
    const qsizetype sealedSize = packet.size() - packet::nonceBytes;
    QByteArray plain(sealedSize - packet::macBytes, Qt::Uninitialized);
    if (crypto_box_open_easy_afternm(bytes(plain), bytes(packet) + packet::nonceBytes,
            static_cast<unsigned long long>(sealedSize), bytes(packet), shared_.data())
        != 0) {
        throw PacketError("Sealed packet failed authentication");
    }
    return plain;
}

namespace packet {

QByteArray builder()
{
    QByteArray buffer;
    buffer.append(static_cast<char>(header0));
    buffer.append(static_cast<char>(header1));
    return buffer;
}

QByteArray frame(quint8 type, const QByteArray& command, const PacketBox* box)
{
    if (box != nullptr) {
        return box->seal(type, command);
    }
    QByteArray out = builder();
    out.reserve(3 + command.size());
    out.append(static_cast<char>(type));
    out.append(command);
    return out;
}

QByteArray open(const QByteArray& payload, const PacketBox* box)
{
    return box != nullptr ? box->open(payload) : payload;
}

Command read(const QByteArray& plaintext)
{
    if (plaintext.size() < 3) {
        throw PacketError("Packet too short to carry a type: " + std::to_string(plaintext.size()) + " bytes");
    }
    // Offsets 0 and 1 hold the header bytes, which are skipped here without being checked.
    return Command { static_cast<quint8>(plaintext.at(2)), plaintext.mid(3) };
}

} // namespace packet
} // namespace vexora
