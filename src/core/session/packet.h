#pragma once

#include <QByteArray>

#include <array>
#include <optional>
#include <stdexcept>

namespace vexora {

// The desktop's X25519 private key and the phone's X25519 public key, 32 bytes each.
struct CommunicationKey {
    QByteArray privateKey;
    QByteArray publicKey;
};

// A packet that cannot be opened or read; the message is one log line.
class PacketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The NaCl box between the desktop and the phone. The shared key is computed once from the
// CommunicationKey (X25519 then HSalsa20) and serves both directions; it is wiped on destruction.
class PacketBox {
public:
    explicit PacketBox(const CommunicationKey& key); // throws PacketError for keys that are not 32 bytes
    ~PacketBox();
    PacketBox(const PacketBox&) = delete;
    PacketBox& operator=(const PacketBox&) = delete;

    // Outgoing layout: 06 01 | authenticator (16) | ciphertext of type + command | nonce (24).
    [[nodiscard]] QByteArray seal(quint8 type, const QByteArray& command) const;
    // The same with a given nonce (24 bytes); for checks against a known layout.
    [[nodiscard]] QByteArray sealWithNonce(quint8 type, const QByteArray& command, const QByteArray& nonce) const;
    // Incoming layout: nonce (24) | authenticator (16) | ciphertext. Returns the plaintext, which
    // has the layout of an unsealed incoming packet. Throws PacketError when it cannot be opened.
    [[nodiscard]] QByteArray open(const QByteArray& packet) const;

private:
    std::array<unsigned char, 32> shared_ {};
};

namespace packet {

inline constexpr quint8 header0 = 0x06;
inline constexpr quint8 header1 = 0x01;
inline constexpr int nonceBytes = 24;
inline constexpr int macBytes = 16;

// Packet types, desktop to phone.
enum class Outgoing : quint8 {
    ContactRequest = 3,
    NewMessage = 4,
    MessageRequest = 5,
    InitialDataRequest = 6,
    IntegrityData = 7,
    ActionFromDesktop = 8,
};

// Packet types, phone to desktop (a separate number space).
enum class Incoming : quint8 {
    NewMessage = 1,
    ContactsList = 2,
    MessageList = 3,
    InitialData = 4,
    IntegrityData = 5,
    GroupDetails = 6,
    MessageInfo = 7,
};

// A new buffer holding the two header bytes.
[[nodiscard]] QByteArray builder();

// Frames an outgoing command: sealed when a box is given, otherwise 06 01 | type | command.
[[nodiscard]] QByteArray frame(quint8 type, const QByteArray& command, const PacketBox* box);

// Opens an incoming packet: unchanged without a box, unsealed with one.
[[nodiscard]] QByteArray open(const QByteArray& payload, const PacketBox* box);

struct Command {
    quint8 type;
    QByteArray bytes;
};

// Reads the type at offset 2 and the command from offset 3 of an opened packet.
[[nodiscard]] Command read(const QByteArray& plaintext); // throws PacketError below 3 bytes

} // namespace packet
} // namespace vexora
