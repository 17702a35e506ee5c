/*
 * Checks the id helpers by their shapes. newUuidHex gives distinct 32-digit lowercase hex ids,
 * generateRandomString gives 16 alphanumerics, and contactUid writes a pin as decimal digits.
 */
#include "util/ids.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace vexora;

class TestIds : public QObject {
    Q_OBJECT

private slots:
    void uuidIsVersion4Hex()
    {
        // This is 32 hex digits with no dashes: the "4" at index 12 is the UUID version and [89ab]
        // at index 16 is the variant.
        static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = newUuidHex();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 200);
    }

    void randomNameUsesOnlyTheAlphabet()
    {
        static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{16}$"));
        QSet<QChar> used;
        for (int i = 0; i < 500; ++i) {
            const QString name = generateRandomString();
            QVERIFY2(shape.match(name).hasMatch(), qPrintable(name));
            for (QChar c : name) {
                used.insert(c);
            }
        }
        // 500 names of 16 characters are 8,000 draws, and all 26 + 26 + 10 characters must show
        // up.
        QCOMPARE(used.size(), 62); // 8,000 draws reach every character of the alphabet
    }

    void conversationUid_data()
    {
        QTest::addColumn<quint64>("pin");
        QTest::addColumn<QString>("uid");
        QTest::newRow("short pin") << quint64 { 42 } << QStringLiteral("0000000042");
        QTest::newRow("seven digits") << quint64 { 1234567 } << QStringLiteral("0001234567");
        // Pins are zero-padded to ten digits; longer pins are kept whole, not cut.
        QTest::newRow("ten digits") << quint64 { 1234567890 } << QStringLiteral("1234567890");
        QTest::newRow("longer pin in full") << quint64 { 123456789012 } << QStringLiteral("123456789012");
        QTest::newRow("zero") << quint64 { 0 } << QStringLiteral("0000000000");
    }

    void conversationUid()
    {
        QFETCH(quint64, pin);
        QFETCH(QString, uid);
        QCOMPARE(contactUid(pin), uid);
    }
};

QTEST_GUILESS_MAIN(TestIds)
#include "tst_ids.moc"
