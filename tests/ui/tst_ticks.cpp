/*
 * Tests how a message's state becomes marks and icons. deliveryTick and summaryMark choose a
 * MessageMark from a Message's flags, type and status, and markGlyph, markColor and markLabel give
 * each mark its icon-font code point, colour and words. Every icons::Icon is checked against the
 * installed Material Icons font. The two timestamp formatters are run in UTC, so their results do
 * not depend on the machine's time zone.
 */
#include "rules/icons.h"
#include "rules/message_info_rules.h"
#include "rules/ticks.h"
#include "rules/time_texts.h"

#include <QMetaEnum>
#include <QRawFont>
#include <QTest>

using namespace vexora;

// Lets QTest data columns hold these enum types.
Q_DECLARE_METATYPE(vexora::MessageMark)
Q_DECLARE_METATYPE(vexora::icons::Icon)

class TestTicks : public QObject {
    Q_OBJECT

private slots:
    void marksByState_data()
    {
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("group");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<MessageMark>("tick");
        QTest::addColumn<MessageMark>("summary");
        using M = MessageMark;
        // A pending message never gets a tick, only a summary mark of Sending or Failed; e.g. type
        // 0 with status 9 on a sent message gives Read for both marks.
        QTest::newRow("sending") << false << true << false << false << -1 << 0 << M::None << M::Sending;
        QTest::newRow("failed") << false << true << true << false << -1 << 10 << M::None << M::Failed;
        QTest::newRow("sent") << false << false << false << false << 0 << 10 << M::Sent << M::Sent;
        QTest::newRow("read") << false << false << false << false << 0 << 9 << M::Read << M::Read;
        QTest::newRow("delivered") << false << false << false << false << 0 << 8 << M::Delivered << M::Delivered;
        // Status 3 gives no mark in a one-to-one chat, but Sent in a group.
        QTest::newRow("other status, single") << false << false << false << false << 0 << 3 << M::None << M::None;
        QTest::newRow("other status, group") << false << false << false << true << 0 << 3 << M::Sent << M::Sent;
        // A received message and type -14 get no mark whatever the status.
        QTest::newRow("received") << true << false << false << false << 0 << 9 << M::None << M::None;
        QTest::newRow("withdrawn") << false << false << false << false << -14 << 9 << M::None << M::None;
    }

    void marksByState()
    {
        QFETCH(bool, received);
        QFETCH(bool, pending);
        QFETCH(bool, failed);
        QFETCH(bool, group);
        QFETCH(int, type);
        QFETCH(int, status);
        QFETCH(MessageMark, tick);
        QFETCH(MessageMark, summary);
        Message message(u"m"_qs, 1);
        message.isReceived = received;
        message.isPending = pending;
        message.isFailed = failed;
        message.isGroupMessage = group;
        message.type = type;
        message.status = status;
        QCOMPARE(deliveryTick(message), tick);
        QCOMPARE(summaryMark(message), summary);
    }

    void marksLookAsTheyMean_data()
    {
        QTest::addColumn<MessageMark>("mark");
        QTest::addColumn<char16_t>("codepoint"); // as the font's table names it
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("label");
        using M = MessageMark;
        const QColor grey(Qt::gray);
        // Sending, Sent and Delivered share grey; Read reuses the Delivered glyph and differs from
        // it only in colour.
        QTest::newRow("sending: grey clock") << M::Sending << u'\ue8b5' << grey << u"Sending"_qs; // schedule
        QTest::newRow("failed: red error") << M::Failed << u'\ue000' << QColor(Qt::red) << u"Not sent"_qs; // error
        QTest::newRow("sent: grey tick") << M::Sent << u'\ue876' << grey << u"Sent"_qs; // done
        QTest::newRow("delivered: grey ticks") << M::Delivered << u'\ue877' << grey << u"Delivered"_qs; // done_all
        QTest::newRow("read: blue ticks") << M::Read << u'\ue877' << QColor(0x4F, 0xC3, 0xF7) << u"Read"_qs;
    }

    void marksLookAsTheyMean()
    {
        QFETCH(MessageMark, mark);
        QFETCH(char16_t, codepoint);
        // The expected glyph is a one-character string built from the code point.
        QCOMPARE(markGlyph(mark), QString(QChar(codepoint)));
        QTEST(markColor(mark), "color");
        QTEST(markLabel(mark), "label");
    }

    void noMarkDrawsNothing()
    {
        // None gives an empty glyph and label; its colour is not checked.
        QVERIFY(markGlyph(MessageMark::None).isEmpty());
        QVERIFY(markLabel(MessageMark::None).isEmpty());
    }

    // A code point the font lacks draws as an empty box: every meaning of the table has one glyph
    // of the font's private-use area, and words for a screen reader.
    void everyIconIsInTheFontAndNamed_data()
    {
        QTest::addColumn<icons::Icon>("icon");
        // One row per key of the Icon enum, read from its meta-object, so a new enumerator is
        // tested without a new row.
        const QMetaEnum icons = QMetaEnum::fromType<icons::Icon>();
        for (int i = 0; i < icons.keyCount(); ++i) {
            QTest::newRow(icons.key(i)) << static_cast<icons::Icon>(icons.value(i));
        }
    }

    void everyIconIsInTheFontAndNamed()
    {
        QFETCH(icons::Icon, icon);
        // Static, so the font file at this fixed system path is opened once for all rows.
        static const QRawFont font(
            u"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"_qs, 24);
        QVERIFY(font.isValid());
        const QString glyph = icons::glyphFor(icon);
        QCOMPARE(glyph.size(), 1);
        // 0xE000 to 0xF8FF is the private-use area of Unicode's Basic Multilingual Plane.
        QVERIFY(glyph.at(0).unicode() >= 0xE000 && glyph.at(0).unicode() <= 0xF8FF);
        QVERIFY(font.supportsCharacter(glyph.at(0)));
        const QString label = icons::labelFor(icon);
        // More than one character and without the glyph, so a screen reader gets words rather than
        // a private-use character.
        QVERIFY(label.size() > 1 && !label.contains(glyph)); // words, not the glyph
    }

    void timeTexts()
    {
        const QTimeZone utc = QTimeZone::utc();
        const qint64 halfPastMidnight = QDateTime(QDate(2024, 2, 1), QTime(0, 30), utc).toMSecsSinceEpoch();
        // The bubble text ends with a space.
        QCOMPARE(bubbleTimeText(halfPastMidnight, utc), u"01 Feb 00:30 "_qs);
        QCOMPARE(infoTimeText(halfPastMidnight, utc), u"01 Feb 24:30"_qs);
        const qint64 afternoon = QDateTime(QDate(2024, 12, 9), QTime(15, 5), utc).toMSecsSinceEpoch();
        QCOMPARE(infoTimeText(afternoon, utc), u"09 Dec 15:05"_qs);
        // A zero timestamp gives a dash instead of a date.
        QCOMPARE(infoTimeText(0, utc), u"-"_qs);
    }
};

QTEST_MAIN(TestTicks)
#include "tst_ticks.moc"
