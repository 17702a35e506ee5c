/*
 * Checks the tick and the summary mark that deliveryTick and summaryMark derive from a message,
 * and the two time texts. One data table drives one test. Each row sets the received, pending,
 * failed and group flags, the type and the status on a fresh Message, then compares both marks.
 * timeTexts formats fixed UTC instants and the zero time.
 */
#include "conversation/message_marks.h"

#include <QTest>

using namespace vexora;

Q_DECLARE_METATYPE(vexora::MessageMark)

class TestMessageMarks : public QObject {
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
        // A pending message has no tick yet, but its summary says Sending. With failed also set
        // (next row), the summary becomes Failed even though pending is still true.
        QTest::newRow("sending") << false << true << false << false << -1 << 0 << M::None << M::Sending;
        QTest::newRow("failed") << false << true << true << false << -1 << 10 << M::None << M::Failed;
        QTest::newRow("sent") << false << false << false << false << 0 << 10 << M::Sent << M::Sent;
        QTest::newRow("read") << false << false << false << false << 0 << 9 << M::Read << M::Read;
        QTest::newRow("delivered") << false << false << false << false << 0 << 8 << M::Delivered << M::Delivered;
        // Status 3 gives no mark in a single chat but Sent in a group (next row), so the group
        // flag changes what an unlisted status shows.
        QTest::newRow("other status, single") << false << false << false << false << 0 << 3 << M::None << M::None;
        QTest::newRow("other status, group") << false << false << false << true << 0 << 3 << M::Sent << M::Sent;
        // A received message gets no mark even with status 9, which gives Read on a sent one. Type
        // -14 suppresses the marks the same way.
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

    void timeTexts()
    {
        const QTimeZone utc = QTimeZone::utc();
        const qint64 halfPastMidnight = QDateTime(QDate(2024, 2, 1), QTime(0, 30), utc).toMSecsSinceEpoch();
        // At 00:30 the bubble text keeps the hour as 00 and ends with a space. The info text
        // writes the same instant as 24:30, and a zero time gives a dash.
        QCOMPARE(bubbleTimeText(halfPastMidnight, utc), u"01 Feb 00:30 "_qs);
        QCOMPARE(infoTimeText(halfPastMidnight, utc), u"01 Feb 24:30"_qs);
        const qint64 afternoon = QDateTime(QDate(2024, 12, 9), QTime(15, 5), utc).toMSecsSinceEpoch();
        QCOMPARE(infoTimeText(afternoon, utc), u"09 Dec 15:05"_qs);
        QCOMPARE(infoTimeText(0, utc), u"-"_qs);
    }
};

QTEST_GUILESS_MAIN(TestMessageMarks)
#include "tst_message_marks.moc"
