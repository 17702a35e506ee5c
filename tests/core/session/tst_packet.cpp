/*
 * Checks the packet layer. It covers how packet::frame lays out outgoing commands with and without
 * a PacketBox, how PacketBox seals and opens with libsodium's crypto_box, and how packet::open and
 * packet::read turn incoming bytes into a type and a command body. Two key pairs stand for the
 * desktop and the phone. The box is built from the desktop's secret key and the phone's public
 * key, and the test plays the phone with the opposite pair. Outgoing sealed packets put the nonce
 * last, while packets sealed as the phone put it first, so both layouts are exercised. The sealed
 * tests rely on initTestCase having run ensureSodium and built key_.
 */
#include "proto/command.pb.h"
#include "session/packet.h"
#include "util/sodium_init.h"

#include <QTest>

#include <sodium.h>

using namespace vexora;

namespace {

// Fresh random crypto_box key pair for each instance; both buffers are sized to libsodium's
// constants before being filled.
struct KeyPair {
    QByteArray publicKey { crypto_box_PUBLICKEYBYTES, Qt::Uninitialized };
    QByteArray secretKey { crypto_box_SECRETKEYBYTES, Qt::Uninitialized };
    KeyPair()
    {
        crypto_box_keypair(
            reinterpret_cast<unsigned char*>(publicKey.data()), reinterpret_cast<unsigned char*>(secretKey.data()));
    }
};

// Shortens the casts the libsodium calls need; the pointer stays valid only while b lives
// unchanged.
const unsigned char* u(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// A real serialized command with a fixed 32-character request id, so every test frames the same
// known bytes.
QByteArray initialDataRequest()
{
    InitialDataRequest request;
    request.set_requestid("0123456789abcdef0123456789abcdef");
    const std::string bytes = request.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// What the phone does: box with its own secret key and the desktop's public key; nonce first.
QByteArray sealLikeThePhone(const QByteArray& plaintext, const KeyPair& phone, const KeyPair& desktop)
{
    QByteArray nonce(crypto_box_NONCEBYTES, Qt::Uninitialized);
    randombytes_buf(nonce.data(), static_cast<size_t>(nonce.size()));
    QByteArray boxed(plaintext.size() + crypto_box_MACBYTES, Qt::Uninitialized);
    if (crypto_box_easy(reinterpret_cast<unsigned char*>(boxed.data()), u(plaintext),
            static_cast<unsigned long long>(plaintext.size()), u(nonce), u(desktop.publicKey), u(phone.secretKey))
        != 0) {
        qFatal("crypto_box_easy failed");
    }
    // The result is 24 nonce bytes, then 16 MAC bytes and the ciphertext, so an empty plaintext
    // yields exactly 40 bytes.
    return nonce + boxed;
}

} // namespace

class TestPacket : public QObject {
    Q_OBJECT

    KeyPair desktop_;
    KeyPair phone_;
    CommunicationKey key_;

private slots:
    void initTestCase()
    {
        ensureSodium();
        // The box is keyed from the desktop's side: its own secret key and the phone's public key.
        key_ = CommunicationKey { desktop_.secretKey, phone_.publicKey };
    }

    void unsealedOutgoingLayout()
    {
        const QByteArray command = initialDataRequest();
        const QByteArray framed = packet::frame(6, command, nullptr);
        // Unsealed framing adds three bytes, 06, 01 and the type (here 6), followed by the command
        // unchanged.
        QCOMPARE(framed.size(), 3 + command.size());
        QCOMPARE(framed.left(3).toHex(), QByteArray("060106"));
        QCOMPARE(framed.mid(3), command);
    }

    void sealedOutgoingOpensOnThePhone()
    {
        const PacketBox box(key_);
        const QByteArray command = initialDataRequest();
        const QByteArray sealed = packet::frame(6, command, &box);

        // Sealed layout: 2 clear header bytes, 16 MAC bytes, the encrypted type byte plus command,
        // then the 24-byte nonce at the end.
        QCOMPARE(sealed.size(), 2 + 16 + 1 + command.size() + 24);
        QCOMPARE(sealed.left(2).toHex(), QByteArray("0601"));
        const QByteArray nonce = sealed.right(24);
        const QByteArray boxed = sealed.mid(2, sealed.size() - 2 - 24);
        QByteArray plain(boxed.size() - crypto_box_MACBYTES, Qt::Uninitialized);
        // Opening with the desktop's public key and the phone's secret key reaches the same shared
        // key, as the phone itself would.
        QCOMPARE(
            crypto_box_open_easy(reinterpret_cast<unsigned char*>(plain.data()), u(boxed),
                static_cast<unsigned long long>(boxed.size()), u(nonce), u(desktop_.publicKey), u(phone_.secretKey)),
            0);
        QCOMPARE(plain, QByteArray(1, '\x06') + command);
    }

    void everySealUsesAFreshNonce()
    {
        const PacketBox box(key_);
        const QByteArray command = initialDataRequest();
        const QByteArray first = box.seal(6, command);
        const QByteArray second = box.seal(6, command);
        // Only the clear header repeats; the nonce, and because of it the MAC, differ between two
        // seals of the same input.
        QCOMPARE(first.left(2), second.left(2));
        QVERIFY(first.right(24) != second.right(24));
        QVERIFY(first.mid(2, 16) != second.mid(2, 16));
    }

    void sealedLayoutMatchesLibsodium()
    {
        const PacketBox box(key_);
        const QByteArray command = initialDataRequest();
        QByteArray nonce(24, Qt::Uninitialized);
        randombytes_buf(nonce.data(), 24);

        // Precomputes the shared key from the other pairing of keys, so a byte-for-byte match
        // shows that sealWithNonce uses the same crypto_box construction with type 4 placed in
        // front of the command.
        unsigned char shared[crypto_box_BEFORENMBYTES];
        QCOMPARE(crypto_box_beforenm(shared, u(phone_.publicKey), u(desktop_.secretKey)), 0);
        const QByteArray plain = QByteArray(1, '\x04') + command;
        QByteArray reference(plain.size() + crypto_box_MACBYTES, Qt::Uninitialized);
        crypto_box_easy_afternm(reinterpret_cast<unsigned char*>(reference.data()), u(plain),
            static_cast<unsigned long long>(plain.size()), u(nonce), shared);

        QCOMPARE(box.sealWithNonce(4, command, nonce).toHex(),
            QByteArray(QByteArray::fromHex("0601") + reference + nonce).toHex());
    }

    // The header the phone seals inside is not checked: both rows must still read as type 2.
    void incomingFromThePhoneOpensWhateverItsHeader_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("usual header") << QByteArray::fromHex("0601");
        QTest::newRow("other header bytes") << QByteArray::fromHex("ff00");
    }

    void incomingFromThePhoneOpensWhateverItsHeader()
    {
        QFETCH(QByteArray, header);
        const PacketBox box(key_);
        const QByteArray command = initialDataRequest();
        const QByteArray payload = sealLikeThePhone(header + QByteArray(1, '\x02') + command, phone_, desktop_);

        // open strips the nonce and MAC, then read skips the two header bytes and takes the third
        // as the type.
        const packet::Command read = packet::read(packet::open(payload, &box));
        QCOMPARE(read.type, quint8 { 2 });
        QCOMPARE(read.bytes, command);
    }

    void fortyByteSealedPacketOpensToNothingAndIsRejected()
    {
        const PacketBox box(key_);
        // 24 nonce bytes plus 16 MAC bytes with nothing inside: authentication passes and open
        // yields an empty array, which read then refuses for lacking a type.
        const QByteArray payload = sealLikeThePhone(QByteArray(), phone_, desktop_);
        QCOMPARE(payload.size(), 40);
        const QByteArray plain = box.open(payload);
        QVERIFY(plain.isEmpty());
        QVERIFY_THROWS_EXCEPTION(PacketError, packet::read(plain));
    }

    void unopenablePacketsAreRejected_data()
    {
        QTest::addColumn<int>("tamperAt"); // -1: none
        QTest::addColumn<bool>("wrongKey");
        QTest::addColumn<int>("truncateTo"); // -1: keep
        QTest::newRow("wrong key") << -1 << true << -1;
        // Offsets follow the phone layout (0 to 23 nonce, 24 to 39 MAC, 40 onward ciphertext), so
        // 3, 30 and 45 each hit one part.
        QTest::newRow("nonce tampered") << 3 << false << -1;
        QTest::newRow("authenticator tampered") << 30 << false << -1;
        QTest::newRow("ciphertext tampered") << 45 << false << -1;
        // 39 bytes is one short of nonce plus MAC.
        QTest::newRow("39 bytes") << -1 << false << 39;
        QTest::newRow("empty") << -1 << false << 0;
    }

    void unopenablePacketsAreRejected()
    {
        QFETCH(int, tamperAt);
        QFETCH(bool, wrongKey);
        QFETCH(int, truncateTo);
        QByteArray payload = sealLikeThePhone(QByteArray::fromHex("060101") + initialDataRequest(), phone_, desktop_);
        if (tamperAt >= 0) {
            // Flipping the low bit of a single byte is enough to break authentication.
            payload[tamperAt] = static_cast<char>(payload[tamperAt] ^ 0x01);
        }
        if (truncateTo >= 0) {
            payload.truncate(truncateTo);
        }
        const KeyPair stranger;
        // The wrong-key row pairs the desktop's secret key with a public key the sealer never
        // used.
        const PacketBox box(wrongKey ? CommunicationKey { desktop_.secretKey, stranger.publicKey } : key_);
        QVERIFY_THROWS_EXCEPTION(PacketError, (void)box.open(payload));
    }

    void unsealedPacketWhileAKeyIsSetIsRejected()
    {
        const PacketBox box(key_);
        const QByteArray unsealed = QByteArray::fromHex("060101") + initialDataRequest();
        // With a box set, plain bytes are treated as sealed and fail to open rather than being
        // passed through.
        QVERIFY_THROWS_EXCEPTION(PacketError, (void)packet::open(unsealed, &box));
    }

    void unsealedIncomingIsReadAsItStands()
    {
        const QByteArray command = initialDataRequest();
        // Without a box, open hands the bytes back unchanged, and read accepts the header 00 00,
        // still giving type 9.
        const packet::Command read = packet::read(packet::open(QByteArray::fromHex("000009") + command, nullptr));
        QCOMPARE(read.type, quint8 { 9 });
        QCOMPARE(read.bytes, command);
        // Three bytes are the minimum: a type with an empty body is accepted, while two bytes
        // throw.
        QCOMPARE(packet::read(QByteArray::fromHex("060103")).bytes, QByteArray());
        QVERIFY_THROWS_EXCEPTION(PacketError, packet::read(QByteArray::fromHex("0601")));
    }

    void keysOfTheWrongSizeAreRefused()
    {
        // A 31-byte public key and an empty secret key are each refused when the box is
        // constructed, before any sealing.
        QVERIFY_THROWS_EXCEPTION(PacketError, PacketBox(CommunicationKey { desktop_.secretKey, QByteArray(31, 'x') }));
        QVERIFY_THROWS_EXCEPTION(PacketError, PacketBox(CommunicationKey { QByteArray(), phone_.publicKey }));
    }
};

QTEST_GUILESS_MAIN(TestPacket)
#include "tst_packet.moc"
