/*
 * Verifies the RSA key pair helper: a 2048-bit pair, its PEM text, its DER layout, and background
 * generation that reports on the caller's thread. A strict DER reader walks each encoding tag by
 * tag, checking the public key as SubjectPublicKeyInfo and the private key as PKCS#8 wrapped
 * around PKCS#1. OpenSSL's library and command-line tool confirm that the keys load, and BIGNUM
 * arithmetic confirms the private key's numbers agree. initTestCase makes one pair, and every
 * later slot except the background ones reuses it.
 */
#include "pairing/rsa_pem.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <optional>

using namespace vexora;

namespace {

// One DER element: its tag and content bytes.
struct Tlv {
    quint8 tag = 0;
    // Holds only the value bytes, without the tag and length.
    QByteArray content;
};

// Reads DER elements strictly: definite, shortest lengths only. Fails the test otherwise.
class DerReader {
public:
    explicit DerReader(QByteArray bytes)
        : bytes_(std::move(bytes))
    {
    }

    // Callers use this to refuse trailing bytes after the last expected element.
    [[nodiscard]] bool atEnd() const { return offset_ == bytes_.size(); }

    // On failure the offset stays wherever parsing stopped, so callers give up at the first
    // nullopt rather than read on.
    std::optional<Tlv> next()
    {
        // A tag byte and at least one length byte are needed.
        if (bytes_.size() - offset_ < 2) {
            return std::nullopt;
        }
        Tlv tlv;
        tlv.tag = static_cast<quint8>(bytes_[offset_++]);
        qsizetype length = static_cast<quint8>(bytes_[offset_++]);
        // In long form the low seven bits count the length bytes that follow. A count of zero
        // (indefinite length) is refused, and so is any count above four.
        if (length & 0x80) {
            const int count = static_cast<int>(length & 0x7f);
            if (count == 0 || count > 4 || bytes_.size() - offset_ < count) {
                return std::nullopt;
            }
            length = 0;
            for (int i = 0; i < count; ++i) {
                length = (length << 8) | static_cast<quint8>(bytes_[offset_++]);
            }
            // For example, 0x81 0x7f is refused because 127 fits the short form, and 0x82 0x00
            // 0xff is refused because 255 fits in one length byte.
            if (length < 0x80 || (count > 1 && length < (qsizetype { 1 } << (8 * (count - 1))))) {
                return std::nullopt; // not the shortest form
            }
        }
        // The content must fit in what is left of the input.
        if (bytes_.size() - offset_ < length) {
            return std::nullopt;
        }
        tlv.content = bytes_.mid(offset_, length);
        offset_ += length;
        return tlv;
    }

private:
    QByteArray bytes_;
    qsizetype offset_ = 0;
};

// The elements of a constructed value, each of the expected tags in order.
QList<QByteArray> readSequence(const QByteArray& content, const QList<quint8>& tags)
{
    // Returns an empty list on the first missing or mistagged element, or on leftover bytes, so
    // callers detect failure by checking the size.
    DerReader reader(content);
    QList<QByteArray> parts;
    for (const quint8 tag : tags) {
        const auto tlv = reader.next();
        if (!tlv || tlv->tag != tag) {
            qWarning("element %lld: expected tag %02x", static_cast<long long>(parts.size()), tag);
            return {};
        }
        parts.append(tlv->content);
    }
    return reader.atEnd() ? parts : QList<QByteArray> {};
}

// Accepts only a single element of the given tag that spans the whole input. Otherwise it returns
// an empty array, which then makes any readSequence over it fail.
QByteArray readWhole(const QByteArray& der, quint8 tag)
{
    DerReader reader(der);
    const auto tlv = reader.next();
    return tlv && tlv->tag == tag && reader.atEnd() ? tlv->content : QByteArray();
}

// A DER INTEGER content in its shortest two's-complement form and not negative.
bool isShortestPositive(const QByteArray& integer)
{
    // Empty content is not a valid INTEGER, and a set top bit means the value is negative.
    if (integer.isEmpty() || (static_cast<quint8>(integer[0]) & 0x80)) {
        return false;
    }
    // A leading zero is allowed only to keep the next byte's top bit from reading as a sign. So 00
    // 80 passes, 00 7f fails, and a lone 00 (zero) passes.
    return integer.size() == 1 || integer[0] != 0 || (static_cast<quint8>(integer[1]) & 0x80);
}

struct BnFree {
    void operator()(BIGNUM* n) const { BN_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// BN_bin2bn reads the bytes as an unsigned big-endian number, so a leading zero byte does not
// change the value.
Bn bn(const QByteArray& integer)
{
    return Bn(BN_bin2bn(
        reinterpret_cast<const unsigned char*>(integer.constData()), static_cast<int>(integer.size()), nullptr));
}

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The memory BIO reads from bytes, which outlives it within this call. With no password callback,
// an encrypted or unreadable PEM gives a null key.
Pkey readPem(const QString& pem, bool isPrivate)
{
    const QByteArray bytes = pem.toLatin1();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())), &BIO_free);
    return Pkey(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                          : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

// The same PEM in the usual shape: 64-column lines, LF line ends, a final line break.
QByteArray rewrapped(const QString& pem)
{
    // Expects exactly three CRLF-separated lines, header, Base64 body and footer, which is the
    // shape the first test pins down.
    const QStringList lines = pem.split(u"\r\n"_qs);
    QByteArray out = lines.first().toLatin1() + '\n';
    const QByteArray body = lines.at(1).toLatin1();
    for (qsizetype at = 0; at < body.size(); at += 64) {
        out += body.mid(at, 64) + '\n';
    }
    return out + lines.last().toLatin1() + '\n';
}

// The exact content the AlgorithmIdentifier SEQUENCE must hold in both DER forms.
const QByteArray rsaAlgorithm = QByteArray::fromHex("06092a864886f70d0101010500");

} // namespace

class TestRsaPem : public QObject {
    Q_OBJECT

    RsaKeyPair pair_;

private slots:
    // Generated once, because every generation is slow.
    void initTestCase() { pair_ = RsaKeyHelper::generateKeyPair(); }

    void pemIsOneBase64LineBetweenMarkers_data()
    {
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("public") << false;
        QTest::newRow("private") << true;
    }

    void pemIsOneBase64LineBetweenMarkers()
    {
        QFETCH(bool, isPrivate);
        const QString pem = isPrivate ? RsaKeyHelper::encodePrivateKeyToPem(pair_.privateKey)
                                      : RsaKeyHelper::encodePublicKeyToPem(pair_.publicKey);
        const QString label = isPrivate ? u"PRIVATE KEY"_qs : u"PUBLIC KEY"_qs;
        const QByteArray der = isPrivate ? pair_.privateKey.der : pair_.publicKey.der;
        // The Base64 is not wrapped, CRLF separates the markers, and there is no final line break,
        // which is why there are exactly two of each line-end character.
        QCOMPARE(pem,
            u"-----BEGIN "_qs + label + u"-----\r\n"_qs + QString::fromLatin1(der.toBase64()) + u"\r\n-----END "_qs
                + label + u"-----"_qs);
        QCOMPARE(pem.count(u'\n'), 2);
        QCOMPARE(pem.count(u'\r'), 2);
    }

    void opensslCliAcceptsThePublicKey()
    {
        // Rewrapped to the conventional layout, so the tool's own output can be compared byte for
        // byte.
        const QByteArray input = rewrapped(RsaKeyHelper::encodePublicKeyToPem(pair_.publicKey));
        QProcess openssl;
        // pkey -pubin -pubout reads a public key from stdin and writes it back as PEM.
        openssl.start(u"openssl"_qs, { u"pkey"_qs, u"-pubin"_qs, u"-pubout"_qs });
        QVERIFY2(openssl.waitForStarted(), "the openssl command is missing");
        openssl.write(input);
        openssl.closeWriteChannel();
        QVERIFY(openssl.waitForFinished());
        QCOMPARE(openssl.exitCode(), 0);
        // It writes the key back out unchanged.
        QCOMPARE(openssl.readAllStandardOutput(), input);
    }

    void opensslReadsThePrivateKeyAsItStandsAndThePairMatches()
    {
        const Pkey privateKey = readPem(RsaKeyHelper::encodePrivateKeyToPem(pair_.privateKey), true);
        QVERIFY(privateKey);
        QCOMPARE(EVP_PKEY_get_base_id(privateKey.get()), EVP_PKEY_RSA);
        QCOMPARE(EVP_PKEY_get_bits(privateKey.get()), 2048);
        const Pkey publicKey
            = readPem(QString::fromLatin1(rewrapped(RsaKeyHelper::encodePublicKeyToPem(pair_.publicKey))), false);
        QVERIFY(publicKey);
        // EVP_PKEY_eq returns 1 only when both keys hold the same public parameters.
        QCOMPARE(EVP_PKEY_eq(privateKey.get(), publicKey.get()), 1);
    }

    void publicDerIsSubjectPublicKeyInfo()
    {
        // The outer SEQUENCE holds the algorithm SEQUENCE and a BIT STRING (tag 0x03).
        const QList<QByteArray> info = readSequence(readWhole(pair_.publicKey.der, 0x30), { 0x30, 0x03 });
        QCOMPARE(info.size(), 2);
        QCOMPARE(info[0].toHex(), rsaAlgorithm.toHex());
        QCOMPARE(info[1].at(0), '\0'); // no unused bits
        // Skipping the unused-bits byte leaves the RSA public key SEQUENCE of modulus and
        // exponent.
        const QList<QByteArray> key = readSequence(readWhole(info[1].mid(1), 0x30), { 0x02, 0x02 });
        QCOMPARE(key.size(), 2);
        const QByteArray& modulus = key[0];
        QVERIFY(isShortestPositive(modulus));
        // A 2048-bit modulus has its top bit set, so it carries a leading zero byte.
        QCOMPARE(modulus.size(), 257);
        QCOMPARE(modulus.at(0), '\0');
        QVERIFY(static_cast<quint8>(modulus.at(1)) >= 0x80);
        QCOMPARE(key[1].toHex(), QByteArray("010001"));
    }

    void privateDerIsPkcs8AroundPkcs1()
    {
        // PrivateKeyInfo holds a version INTEGER, the algorithm SEQUENCE and an OCTET STRING (tag
        // 0x04) with the PKCS#1 key inside.
        const QList<QByteArray> info = readSequence(readWhole(pair_.privateKey.der, 0x30), { 0x02, 0x30, 0x04 });
        QCOMPARE(info.size(), 3);
        QCOMPARE(info[0].toHex(), QByteArray("00"));
        QCOMPARE(info[1].toHex(), rsaAlgorithm.toHex());
        // Nine INTEGERs in PKCS#1 order: version, n, e, d, p, q, dp, dq, qInv.
        const QList<QByteArray> ints = readSequence(readWhole(info[2], 0x30), QList<quint8>(9, 0x02));
        QCOMPARE(ints.size(), 9);
        for (const QByteArray& integer : ints) {
            QVERIFY(isShortestPositive(integer));
        }
        QCOMPARE(ints[0].toHex(), QByteArray("00"));
        const QList<QByteArray> publicInfo = readSequence(readWhole(pair_.publicKey.der, 0x30), { 0x30, 0x03 });
        const QList<QByteArray> publicKey = readSequence(readWhole(publicInfo[1].mid(1), 0x30), { 0x02, 0x02 });
        // The private key must carry the same modulus as the public key.
        QCOMPARE(ints[1].toHex(), publicKey[0].toHex());
        QCOMPARE(ints[2].toHex(), QByteArray("010001"));

        // Checks that n = p·q, dp = d mod (p−1), dq = d mod (q−1), and qInv·q ≡ 1 mod p.
        const Bn n = bn(ints[1]), d = bn(ints[3]), p = bn(ints[4]), q = bn(ints[5]);
        const Bn dp = bn(ints[6]), dq = bn(ints[7]), qInv = bn(ints[8]);
        // Two 1024-bit primes give the 2048-bit modulus.
        QCOMPARE(BN_num_bits(p.get()), 1024);
        QCOMPARE(BN_num_bits(q.get()), 1024);
        std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
        const Bn work(BN_new());
        QVERIFY(BN_mul(work.get(), p.get(), q.get(), ctx.get()));
        QCOMPARE(BN_cmp(work.get(), n.get()), 0);
        const Bn pMinus1(BN_dup(p.get())), qMinus1(BN_dup(q.get()));
        QVERIFY(BN_sub_word(pMinus1.get(), 1) && BN_sub_word(qMinus1.get(), 1));
        // BN_nnmod always yields a non-negative remainder, so it compares directly with dp.
        QVERIFY(BN_nnmod(work.get(), d.get(), pMinus1.get(), ctx.get()));
        QCOMPARE(BN_cmp(work.get(), dp.get()), 0);
        QVERIFY(BN_nnmod(work.get(), d.get(), qMinus1.get(), ctx.get()));
        QCOMPARE(BN_cmp(work.get(), dq.get()), 0);
        QVERIFY(BN_mod_mul(work.get(), qInv.get(), q.get(), p.get(), ctx.get()));
        QVERIFY(BN_is_one(work.get()));
    }

    void backgroundGenerationReportsOnTheCallersThread()
    {
        // Set only by the success callback.
        std::optional<RsaKeyPair> generated;
        QThread* reportedOn = nullptr;
        RsaKeyHelper::generateKeyPairInBackground(
            this,
            [&](RsaKeyPair pair) {
                reportedOn = QThread::currentThread();
                generated = std::move(pair);
            },
            [](const QString& message) { QFAIL(qPrintable(message)); });
        QVERIFY(!generated); // never within the call

        // The caller's event loop keeps turning while the key is made.
        int turns = 0;
        // A zero-interval timer fires once per event-loop pass, so more than one turn shows the
        // loop was not blocked during generation.
        QTimer spinner;
        connect(&spinner, &QTimer::timeout, this, [&] { ++turns; });
        spinner.start(0);
        // QTRY keeps processing events while it waits, up to two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(generated.has_value(), 120'000);
        spinner.stop();
        QCOMPARE(reportedOn, QThread::currentThread());
        QVERIFY2(turns > 1, qPrintable(QString::number(turns)));

        // A fresh pair must differ from the one made in initTestCase.
        QVERIFY(generated->publicKey.der != pair_.publicKey.der);
        QVERIFY(generated->privateKey.der != pair_.privateKey.der);
        QVERIFY(readPem(RsaKeyHelper::encodePrivateKeyToPem(generated->privateKey), true));
    }

    void noReportReachesADestroyedContext()
    {
        bool called = false;
        auto context = std::make_unique<QObject>();
        RsaKeyHelper::generateKeyPairInBackground(
            context.get(), [&](RsaKeyPair) { called = true; }, [&](const QString&) { called = true; });
        // The context is destroyed before generation can finish.
        context.reset();
        // Waiting for the pool lets the job finish and post its report, and sending posted events
        // delivers anything queued. Neither callback may run once its context is gone.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestRsaPem)
#include "tst_rsa_pem.moc"
