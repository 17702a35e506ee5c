#include "fakes/session_fixture.h"
#include "session/request_maker.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace vexora;
using namespace vexora::test;

class TestRequestMaker : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;

    RequestMaker& maker() { return session_->controller->requestMaker(); }
    SessionFixture::Sent lastSent() const { return session_->sent().constLast(); }

private slots:
    void init()
    {
        session_ = std::make_unique<SessionFixture>();
        session_->activateUnsealed();
    }
    void cleanup() { session_.reset(); }

    void rosterRequestIsTwoBytes()
    {
        maker().requestContacts();
        QCOMPARE(lastSent().type, quint8 { 3 });
        QCOMPARE(lastSent().command.toHex(), QByteArray("1000"));
        QCOMPARE(session_->links.last->published.constLast().packet.left(3).toHex(), QByteArray("060103"));
        QCOMPARE(session_->links.last->published.constLast().topic, u"user/topic"_qs);
    }

    void initialDataRequestsCarryFreshIds()
    {
        static const QRegularExpression hex(u"^[0-9a-f]{32}$"_qs);
        maker().requestInitialData();
        maker().requestInitialData();
        const auto sent = session_->sent();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].type, quint8 { 6 });
        const auto first = SessionFixture::parse<InitialDataRequest>(sent[0].command);
        const auto second = SessionFixture::parse<InitialDataRequest>(sent[1].command);
        QVERIFY(hex.match(QString::fromStdString(first.requestid())).hasMatch());
        QVERIFY(first.requestid() != second.requestid());
        QCOMPARE(sent[0].command.size(), 2 + 32);
    }

    void olderMessagesRequestNamesTheConversationOnly()
    {
        const auto contact = Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
        maker().requestMoreMessagesFor(*contact, 1, std::nullopt);
        QCOMPARE(lastSent().type, quint8 { 5 });
        QCOMPARE(lastSent().command.toHex(),
            QByteArray("1001"
                       "4202082a"));

        const auto group = Conversation::findOrCreateGroupBy(u"g7"_qs, u"Team"_qs);
        maker().requestMoreMessagesFor(*group, 1, u"u9"_qs);
        QCOMPARE(lastSent().command.toHex(),
            QByteArray("1001"
                       "1a027539"
                       "4a042a026737"));
    }

    void integrityDigestsSkipPendingMessages()
    {
        const auto conversation = Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
        auto pending = Message::create(u"p"_qs, 3);
        pending->isPending = true;
        conversation->addOrUpdateMessage(pending);
        maker().requestIntegrityCheck(*conversation);
        QCOMPARE(lastSent().type, quint8 { 7 });
        QCOMPARE(lastSent().command, QByteArrayLiteral("\x0a\x0a") + QByteArrayLiteral("0000000042"));

        auto older = Message::create(u"o"_qs, 1);
        older->globalID = u"a"_qs;
        older->status = -2;
        auto newer = Message::create(u"n"_qs, 2);
        newer->globalID = u"b"_qs;
        newer->status = 9;
        conversation->addOrUpdateMessage(older);
        conversation->addOrUpdateMessage(newer);
        maker().requestIntegrityCheck(*conversation);
        const auto integrity = SessionFixture::parse<IntegrityData>(lastSent().command);
        QCOMPARE(integrity.messagedigests_size(), 2);
        QCOMPARE(integrity.messagedigests(0).globalid(), std::string("b")); // newest first
        QCOMPARE(integrity.messagedigests(1).status(), -2);
        QVERIFY(!integrity.messagedigests(0).has_isdeleted());
        QVERIFY(lastSent().command.endsWith(QByteArray::fromHex("22050a01611003")));
    }

    void readActionCarriesOnlyTheConversation()
    {
        const auto conversation = Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
        maker().sendReadConversationAction(*conversation);
        QCOMPARE(lastSent().type, quint8 { 8 });
        QCOMPARE(lastSent().command, QByteArrayLiteral("\x0a\x0a") + QByteArrayLiteral("0000000042"));
    }

    void conversationActions_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("withMessage");
        QTest::newRow("clear history") << 5 << false;
        QTest::newRow("delete message") << 2 << true;
    }

    void conversationActions()
    {
        QFETCH(int, action);
        QFETCH(bool, withMessage);
        const auto conversation = Conversation::findOrCreateGroupBy(u"g7"_qs, u"Team"_qs);
        QSignalSpy focus(conversation.get(), &Conversation::textFieldFocusStream);
        auto message = Message::create(u"x"_qs, 1);
        message->uuid = u"u1"_qs;
        maker().actionFromDesktop(
            *conversation, withMessage ? message.get() : nullptr, static_cast<ConversationAction>(action));
        const auto command = SessionFixture::parse<ActionFromDesktop>(lastSent().command);
        QCOMPARE(command.conversationid(), std::string("g7"));
        QCOMPARE(command.action(), static_cast<quint32>(action));
        QCOMPARE(command.has_messageuuid(), withMessage);
        QVERIFY(!command.has_isread());
        if (withMessage) {
            QCOMPARE(command.messageuuid(), std::string("u1"));
        }
        QCoreApplication::processEvents();
        QCOMPARE(focus.count(), 1);
    }

    void textMessageCommands_data()
    {
        QTest::addColumn<bool>("group");
        QTest::newRow("one-to-one") << false;
        QTest::newRow("group") << true;
    }

    void textMessageCommands()
    {
        QFETCH(bool, group);
        const auto conversation = group ? Conversation::findOrCreateGroupBy(u"g7"_qs, u"Team"_qs)
                                        : Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
        auto message = Message::create(u"hi"_qs, 5);
        message->globalID = u"G"_qs;
        maker().sendTextMessage(*message, *conversation);
        QCOMPARE(lastSent().type, quint8 { 4 });
        const auto command = SessionFixture::parse<NewMessage>(lastSent().command);
        QVERIFY(command.has_isgroupmessage());
        QCOMPARE(command.isgroupmessage(), group);
        QCOMPARE(command.richmessage().isgroupmessage(), group);
        QVERIFY(command.richmessage().has_isgroupmessage());
        QVERIFY(!command.has_conversationid());
        QVERIFY(!command.has_unreadcount());
        QCOMPARE(command.has_group(), group);
        QCOMPARE(command.has_contact(), !group);
        QVERIFY(!command.richmessage().has_quotedmessage());
        QVERIFY(!command.richmessage().has_isfile());
        if (!group) {
            QCOMPARE(command.contact().ByteSizeLong(), size_t { 2 }); // vxPin only
        }
        // RichMessage: text, globalID, isGroupMessage, creationTime, in field order.
        const QByteArray rich = QByteArray::fromHex("0a026869"
                                                    "120147")
            + (group ? QByteArray::fromHex("2801") : QByteArray::fromHex("2800")) + QByteArray::fromHex("4005");
        const QByteArray prefix = QByteArray::fromHex("0a") + QByteArray(1, char(rich.size())) + rich;
        QVERIFY(lastSent().command.startsWith(prefix));
    }

    void sealedSessionsSealEveryPacket()
    {
        SessionFixture sealed;
        sealed.activateSealed();
        sealed.controller->requestMaker().requestContacts();
        const QByteArray packet = sealed.links.last->published.constLast().packet;
        QCOMPARE(packet.size(), 2 + 16 + 1 + 2 + 24);
        QCOMPARE(sealed.openAsPhone(packet).toHex(), QByteArray("031000"));
    }
};

QTEST_GUILESS_MAIN(TestRequestMaker)
#include "tst_request_maker.moc"
