/*
 * Tests the sending of outgoing messages against a SessionFixture whose clock and link the test
 * controls. A sent message starts as pending. The first copy goes out after 4 s, and later
 * attempts follow a back-off until the phone echoes the message or five attempts have been made,
 * at which point it is marked failed. sentMessages picks the entries of type 4 from the fixture's
 * outgoing log and parses them as NewMessage. echo feeds back a NewMessage that carries the
 * message's global id, time and status 10. Each test starts with an activated session and contact
 * 42.
 */
#include "fakes/log_capture.h"
#include "fakes/session_fixture.h"
#include "model/conversation.h"

#include <QTest>

using namespace vexora;
using namespace vexora::test;
using namespace std::chrono_literals;

class TestDelivery : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;
    ConversationPtr conversation_;

    // The NewMessage commands the phone has received so far.
    QList<NewMessage> sentMessages() const
    {
        QList<NewMessage> result;
        for (const auto& sent : session_->sent()) {
            if (sent.type == 4) {
                result.append(SessionFixture::parse<NewMessage>(sent.command));
            }
        }
        return result;
    }

    // The echo carries the same conversation uid, global id and creation time, so it settles the
    // held message: the tests expect its status to become 10 and pending to clear.
    void echo(const MessagePtr& message)
    {
        NewMessage command;
        command.set_conversationid(conversation_->uid.toStdString());
        command.mutable_richmessage()->set_globalid(message->globalID().toStdString());
        command.mutable_richmessage()->set_creationtime(static_cast<quint64>(message->creationTime));
        command.mutable_richmessage()->set_status(10);
        session_->receive(1, command);
    }

private slots:
    void init()
    {
        session_ = std::make_unique<SessionFixture>();
        session_->activateUnsealed();
        session_->links.last->published.clear();
        conversation_ = Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
    }
    void cleanup()
    {
        conversation_.reset();
        session_.reset();
    }

    // The first copy goes out at exactly 4000 ms, since 3999 ms sends nothing and one more
    // millisecond sends it. Once echoed, sixty more seconds send nothing further, and the log
    // shows one attempt.
    void firstSendWaitsFourSecondsAndEchoSettlesIt()
    {
        LogCapture log;
        conversation_->sendTextMessage(u"hello"_qs);
        const MessagePtr message = conversation_->messageAt(0);
        QVERIFY(message->isPending);
        QVERIFY(!message->quotedMessage);
        QCOMPARE(Conversation::all().isEmpty(), true); // one message: not listed yet

        session_->clock.advance(3999ms);
        QCOMPARE(sentMessages().size(), 0);
        session_->clock.advance(1ms);
        QCOMPARE(sentMessages().size(), 1);
        QCOMPARE(sentMessages()[0].richmessage().globalid(), message->globalID().toStdString());
        QCOMPARE(sentMessages()[0].richmessage().text(), std::string("hello"));

        echo(message);
        QVERIFY(!message->isPending);
        QCOMPARE(message->status, 10);
        session_->clock.advance(60s);
        QCOMPARE(sentMessages().size(), 1);
        QVERIFY(log.contains(u"Message delivery success. Attempts: 1"_qs));
        QCOMPARE(log.count(u"Message sending: delayed attempt"_qs), 1);
    }

    // Every attempt runs on the back-off whether or not the link takes the packet: one made while
    // the link is down is dropped, and a later one reaches the phone once the link is back.
    void attemptsFollowTheBackoffAndTheLink_data()
    {
        QTest::addColumn<qint64>("downAtMs"); // -1: never
        QTest::addColumn<qint64>("upAtMs"); // -1: never
        QTest::addColumn<bool>("phoneEchoes");
        QTest::addColumn<QList<qint64>>("sendTimes");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("outcome");

        const QString failed = u"Marking message as failed"_qs;
        // 4 s, then 2, 4, 8 and 16 s apart (the fixture's jitter is 0).
        QTest::newRow("link up, phone silent") << qint64 { -1 } << qint64 { -1 } << false
                                               << QList<qint64> { 4000, 6000, 10000, 18000, 34000 } << 5 << failed;
        // The link is down from 0, so the attempt at 4000 ms is dropped. It is back at 5000 ms, so
        // the 6000 ms copy arrives, is echoed and settles the message after two attempts.
        QTest::newRow("down at the first attempt, back before the second")
            << qint64 { 0 } << qint64 { 5000 } << true << QList<qint64> { 6000 } << 2
            << u"Message delivery success. Attempts: 2"_qs;
        // The attempts at 4000, 6000 and 10000 ms fall while the link is down, and the copy at
        // 18000 ms is echoed: four attempts.
        QTest::newRow("down for three attempts") << qint64 { 0 } << qint64 { 15000 } << true << QList<qint64> { 18000 }
                                                 << 4 << u"Message delivery success. Attempts: 4"_qs;
        // The first copy arrives at 4000 ms. The link is down from 5000 to 12000 ms, so the
        // attempts at 6000 and 10000 are lost and those at 18000 and 34000 arrive. With no echo,
        // the message fails after the fifth attempt.
        QTest::newRow("lost after the first copy, back for the last two")
            << qint64 { 5000 } << qint64 { 12000 } << false << QList<qint64> { 4000, 18000, 34000 } << 5 << failed;
        // No copy ever reaches the phone, yet all five attempts are counted and the message fails.
        QTest::newRow("down for all five attempts")
            << qint64 { 0 } << qint64 { -1 } << true << QList<qint64> {} << 5 << failed;
    }

    void attemptsFollowTheBackoffAndTheLink()
    {
        QFETCH(qint64, downAtMs);
        QFETCH(qint64, upAtMs);
        QFETCH(bool, phoneEchoes);
        QFETCH(QList<qint64>, sendTimes);
        QFETCH(int, attempts);
        QFETCH(QString, outcome);
        LogCapture log;
        conversation_->sendTextMessage(u"lost"_qs);
        const MessagePtr message = conversation_->messageAt(0);
        QList<qint64> seenTimes;
        const qint64 start = session_->clock.nowMs();
        // The link is switched before each 100 ms advance, so a change at 0 ms already applies to
        // the first attempt. A send is noticed when the count grows during an advance, and the
        // echo follows at once.
        for (qint64 elapsed = 0; elapsed < 40'000; elapsed += 100) {
            if (elapsed == downAtMs) {
                session_->link().loseConnection();
            }
            if (elapsed == upAtMs) {
                session_->link().acceptConnection();
            }
            const qsizetype before = sentMessages().size();
            session_->clock.advance(100ms);
            if (sentMessages().size() > before) {
                seenTimes.append(session_->clock.nowMs() - start);
                if (phoneEchoes) {
                    echo(message);
                }
            }
        }
        QCOMPARE(seenTimes, sendTimes);
        for (const auto& sent : sentMessages()) {
            QCOMPARE(sent.richmessage().globalid(), message->globalID().toStdString());
        }
        QCOMPARE(log.count(u"Message sending: Repeated attempt"_qs), attempts);
        QCOMPARE(log.count(outcome), 1);
        // A failed message stays pending as well, while a settled one is neither.
        const bool markedFailed = outcome == u"Marking message as failed"_qs;
        QCOMPARE(message->isFailed, markedFailed);
        QCOMPARE(message->isPending, markedFailed);
        if (markedFailed) {
            echo(message); // a late echo still settles it
            QVERIFY(!message->isFailed && !message->isPending);
        }
    }

    // When the echo arrives before the 4 s job runs, the job sends nothing and logs zero attempts.
    void settledBeforeTheJobRunsIsNotSentAtAll()
    {
        LogCapture log;
        conversation_->sendTextMessage(u"quick"_qs);
        echo(conversation_->messageAt(0));
        session_->clock.advance(10s);
        QCOMPARE(sentMessages().size(), 0);
        QVERIFY(log.contains(u"Message delivery success. Attempts: 0"_qs));
    }

    // The sent quote names the original by global id and by the uuid the phone gave it, and
    // carries no text.
    void replyIsQuotedByGlobalIdAndUuid()
    {
        auto original = Message::create(u"question"_qs, 1);
        original->setUuid(u"phone-7"_qs);
        conversation_->addOrUpdateMessage(original);
        conversation_->setReplyMessage(original);
        conversation_->sendTextMessage(u"answer"_qs);
        QCOMPARE(conversation_->messageAt(0)->quotedMessage, original);
        session_->clock.advance(4s);
        const RichMessage quote = sentMessages().at(0).richmessage().quotedmessage();
        QCOMPARE(quote.globalid(), original->globalID().toStdString());
        QCOMPARE(quote.uuid(), std::string("phone-7"));
        QVERIFY(!quote.has_text());
    }

    // Without an encryption key the message becomes a file message showing the unsupported notice.
    // Its first attempt at 4 s sends nothing and marks it failed, and no further attempts follow.
    void fileWithoutKeyFailsAfterTheFirstAttempt()
    {
        LogCapture log;
        vexora::FileData file = vexora::FileData::from_values(
            u"https://o/1"_qs, u"a.png"_qs, 10, 1, "c", "k", "n", std::nullopt, std::nullopt);
        file.fileEncryptionKey.reset();
        conversation_->sendFileMessage(file);
        const MessagePtr message = conversation_->messageAt(0);
        QVERIFY(message->isFile);
        QCOMPARE(message->text(), u"Not yet supported by the version of Android app you are using"_qs);
        session_->clock.advance(4s);
        QVERIFY(message->isFailed);
        QCOMPARE(sentMessages().size(), 0);
        QCOMPARE(log.count(u"Message sending: Repeated attempt"_qs), 1);
        session_->clock.advance(60s);
        QCOMPARE(log.count(u"Message sending: Repeated attempt"_qs), 1);
    }

    // Sixty seconds allow all five attempts, so five copies are sent before the message fails.
    // Resending keeps the same single message and sends a sixth copy 4 s later. isFailed clears
    // only when the echo arrives.
    void resendKeepsTheMessageInPlaceWithAFreshCounter()
    {
        conversation_->sendTextMessage(u"again"_qs);
        const MessagePtr message = conversation_->messageAt(0);
        session_->clock.advance(60s);
        QVERIFY(message->isFailed);
        message->isPending = true;
        conversation_->sendMessage(message);
        QCOMPARE(conversation_->messageCount(), 1);
        QVERIFY(message->isFailed); // kept until an echo
        session_->clock.advance(4s);
        QCOMPARE(sentMessages().size(), 6);
        echo(message);
        QVERIFY(!message->isFailed);
    }

    // Logout empties the registry; once no screen holds a chat either, its sending stops with it,
    // while another chat still held goes on.
    void aDeliveryEndsWithItsConversation()
    {
        // The first chat's copy goes out at 4 s. The second chat starts sending at 4 s, so its
        // five attempts fall at 8, 10, 14, 22 and 38 s. That gives six copies, all after the first
        // carrying "kept", and only the second chat's delivery ends in failure.
        LogCapture log;
        conversation_->sendTextMessage(u"gone"_qs);
        session_->clock.advance(4s);
        QCOMPARE(sentMessages().size(), 1);
        const auto kept = Conversation::findOrCreateContactBy(43, u"Bea"_qs, std::nullopt);
        kept->sendTextMessage(u"kept"_qs);
        Conversation::clear();
        conversation_.reset();
        session_->clock.advance(60s);
        const QList<NewMessage> sent = sentMessages();
        QCOMPARE(sent.size(), 6);
        for (qsizetype i = 1; i < sent.size(); ++i) {
            QCOMPARE(sent[i].richmessage().text(), std::string("kept"));
        }
        QCOMPARE(log.count(u"Marking message as failed"_qs), 1);
    }
};

// Runs under a QCoreApplication.
QTEST_GUILESS_MAIN(TestDelivery)
#include "tst_delivery.moc"
