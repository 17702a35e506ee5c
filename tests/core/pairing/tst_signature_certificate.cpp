#include "pairing/signature_certificate.h"

#include <QRandomGenerator>
#include <QTest>

using namespace vexora;

namespace {

using Entries = QMap<QString, QByteArray>;

// A header whose bytes count up from 0, so every field shows which slice it took.
QByteArray header(int size = SignatureCertificate::headerSize)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i);
    }
    return bytes;
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The header followed by the given entry bytes.
QByteArray withEntries(std::initializer_list<QByteArray> parts)
{
    QByteArray packet = header();
    for (const QByteArray& part : parts) {
        packet += part;
    }
    return packet;
}

} // namespace

class TestSignatureCertificate : public QObject {
    Q_OBJECT

private slots:
    void splitsEntries_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<Entries>("expected");

        const QByteArray phoneKey(32, '\x5a');
        QTest::newRow("header only") << header() << Entries {};
        QTest::newRow("topic ab") << withEntries({ hex("74026162") }) << Entries { { u"t"_qs, "ab" } };
        QTest::newRow("device certificate") << withEntries({ hex("7403"), "a/b", hex("4520"), phoneKey })
                                            << Entries { { u"t"_qs, "a/b" }, { u"E"_qs, phoneKey } };
        QTest::newRow("second E wins") << withEntries({ hex("45020102"), hex("4501ff") })
                                       << Entries { { u"E"_qs, hex("ff") } };
        QTest::newRow("empty value") << withEntries({ hex("7400") }) << Entries { { u"t"_qs, QByteArray() } };
        QTest::newRow("empty value last but one")
            << withEntries({ hex("4500"), hex("740161") }) << Entries { { u"E"_qs, QByteArray() }, { u"t"_qs, "a" } };
        QTest::newRow("value cut short keeps what is there")
            << withEntries({ hex("7405616263") }) << Entries { { u"t"_qs, "abc" } };
        QTest::newRow("length 255") << withEntries({ hex("78ff"), QByteArray(255, 'v') })
                                    << Entries { { u"x"_qs, QByteArray(255, 'v') } };
        QTest::newRow("tag byte above 0x7f reads as its Latin-1 character")
            << withEntries({ hex("e90101") }) << Entries { { QString(QChar(0xe9)), hex("01") } };
        QTest::newRow("shorter than the header") << header(40) << Entries {};
        QTest::newRow("empty") << QByteArray() << Entries {};
    }

    void splitsEntries()
    {
        QFETCH(QByteArray, packet);
        QFETCH(Entries, expected);
        SignatureCertificate certificate;
        certificate.setPacket(packet);
        QCOMPARE(certificate.entries(), expected);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QCOMPARE(certificate.entry(it.key()), std::optional<QByteArray>(it.value()));
        }
        QCOMPARE(certificate.entry(u"q"_qs), std::nullopt);
    }

    void headerFieldsTakeTheirSlices_data()
    {
        QTest::addColumn<int>("packetSize");
        QTest::addColumn<QList<int>>("fieldSizes");
        QTest::newRow("whole header") << 97 << QList<int> { 64, 1, 4, 8, 8, 8, 4 };
        QTest::newRow("with an entry") << 100 << QList<int> { 64, 1, 4, 8, 8, 8, 4 };
        QTest::newRow("cut in the third field") << 67 << QList<int> { 64, 1, 2, 0, 0, 0, 0 };
        QTest::newRow("cut in the signature") << 10 << QList<int> { 10, 0, 0, 0, 0, 0, 0 };
    }

    void headerFieldsTakeTheirSlices()
    {
        QFETCH(int, packetSize);
        QFETCH(QList<int>, fieldSizes);
        QByteArray packet = header(std::min(packetSize, SignatureCertificate::headerSize));
        if (packetSize > SignatureCertificate::headerSize) {
            packet += hex("740178");
        }
        SignatureCertificate certificate;
        certificate.setPacket(packet);

        const QByteArray whole = header();
        qsizetype offset = 0;
        for (std::size_t i = 0; i < certificate.headerFields().size(); ++i) {
            const QByteArray& field = certificate.headerFields()[i];
            QCOMPARE(field.size(), fieldSizes[static_cast<qsizetype>(i)]);
            QCOMPARE(field, whole.mid(offset, field.size()));
            offset += SignatureCertificate::headerFieldSizes[i];
        }
    }

    void aFreshCertificateHoldsZeroedFields()
    {
        const SignatureCertificate certificate;
        QCOMPARE(certificate.headerFields()[0], QByteArray(64, '\0'));
        QCOMPARE(certificate.headerFields()[6], QByteArray(4, '\0'));
        QVERIFY(certificate.entries().isEmpty());
    }

    void aSecondPacketReplacesTheFirst()
    {
        SignatureCertificate certificate;
        certificate.setPacket(withEntries({ hex("4501aa") }));
        certificate.setPacket(header(50));
        QVERIFY(certificate.entries().isEmpty());
        QCOMPARE(certificate.headerFields()[1], QByteArray());
    }

    void packetCutAfterATagFails_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::newRow("first tag") << withEntries({ hex("45") });
        QTest::newRow("tag after an entry") << withEntries({ hex("74026162"), hex("45") });
        QTest::newRow("tag after an empty entry") << withEntries({ hex("7400"), hex("74") });
    }

    void packetCutAfterATagFails()
    {
        QFETCH(QByteArray, packet);
        SignatureCertificate certificate;
        try {
            certificate.setPacket(packet);
            QFAIL("a packet cut after a tag was accepted");
        } catch (const SignatureCertificateError& error) {
            QVERIFY(QByteArray(error.what()).contains("ends after the tag"));
        }
    }

    void base64TextIsDecodedFirst()
    {
        const QByteArray text = withEntries({ hex("74026162") }).toBase64();
        QCOMPARE(SignatureCertificate::fromBase64(text).entry(u"t"_qs), std::optional<QByteArray>("ab"));
        QVERIFY_THROWS_EXCEPTION(SignatureCertificateError, SignatureCertificate::fromBase64("not base64!"));
        QVERIFY_THROWS_EXCEPTION(
            SignatureCertificateError, SignatureCertificate::fromBase64(withEntries({ "E" }).toBase64()));
    }

    // Any byte sequence either splits or fails with the packet error; nothing is read beyond it.
    void arbitraryBytesNeverReadOutOfBounds()
    {
        QRandomGenerator random(20261215);
        for (int round = 0; round < 3000; ++round) {
            QByteArray packet(random.bounded(0, 400), Qt::Uninitialized);
            for (char& byte : packet) {
                byte = static_cast<char>(random.bounded(256));
            }
            SignatureCertificate certificate;
            try {
                certificate.setPacket(packet);
            } catch (const SignatureCertificateError&) {
                continue;
            }
            qsizetype total = 0;
            for (const QByteArray& value : certificate.entries()) {
                total += value.size() + 2;
            }
            QVERIFY(total <= std::max<qsizetype>(0, packet.size() - SignatureCertificate::headerSize));
        }
    }
};

QTEST_GUILESS_MAIN(TestSignatureCertificate)
#include "tst_signature_certificate.moc"
