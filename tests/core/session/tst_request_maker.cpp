#include "fakes/session_fixture.h"
#include "session/request_maker.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace vexora;
using namespace vexora::test;
using namespace std::chrono_literals;

namespace {

// Makes the desktop send one command.
using Send = std::function<void(SessionFixture&)>;

// 32 lower-case hexadecimal characters as ASCII, in the hex form of a command: a fresh identifier.
const QString anyId = u"(?:3[0-9]|6[1-6]){32}"_qs;

QString hexOf(const char* text)
{
    return QString::fromLatin1(QByteArray(text).toHex());
}

ConversationPtr ann()
{
    return Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
}

ConversationPtr team()
{
    return Conversation::findOrCreateGroupBy(u"g7"_qs, u"Team"_qs);
}

} // namespace

Q_DECLARE_METATYPE(Send)

class TestRequestMaker : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;

    RequestMaker& maker() { return session_->controller->requestMaker(); }
    SessionFixture::Sent lastSent() const { return session_->sent().constLast(); }

    static void addRow(const char* name, quint8 type, const QString& golden, const Send& send)
    {
        QTest::newRow(name) << send << type << golden;
    }

private slots:
    void init()
    {
        session_ = std::make_unique<SessionFixture>();
        session_->activateUnsealed();
        // The phone is present, so no silence check asks for the roster during a test.
        session_->receive(2, ContactsList {});
        session_->link().published.clear();
    }
    void cleanup() { session_.reset(); }

    void initialDataRequestsCarryFreshIds()
    {
        static const QRegularExpression hex(u"^[0-9a-f]{32}$"_qs);
        maker().requestInitialData();
        maker().requestInitialData();
        const auto sent = session_->sent();
        QCOMPARE(sent.size(), 2);
        const auto first = SessionFixture::parse<InitialDataRequest>(sent[0].command);
        const auto second = SessionFixture::parse<InitialDataRequest>(sent[1].command);
        QVERIFY(hex.match(QString::fromStdString(first.requestid())).hasMatch());
        QVERIFY(first.requestid() != second.requestid());
    }

    // Each command as the phone reads it, written out by hand from the field numbers and wire
    // types: a renumbered or retyped field fails here even though the test peers share the
    // schema file. `golden` is the command in hex, spaces aside; `anyId` stands for a fresh id.
    void commandsOnTheWire_data()
    {
        QTest::addColumn<Send>("send");
        QTest::addColumn<quint8>("type");
        QTest::addColumn<QString>("golden");

        addRow("ContactRequest", 3,
            u"10 00"_qs, // 2 from, written at its default
            [](SessionFixture& s) { s.controller->requestMaker().requestContacts(); });

        addRow("InitialDataRequest", 6,
            u"0a20"_qs + anyId, // 1 requestID
            [](SessionFixture& s) { s.controller->requestMaker().requestInitialData(); });

        addRow("MessageRequest for a contact", 5,
            u"10 80d095ffbc31" // 2 from int64; no till
            "4202 082a"_qs, // 8 contact: 1 vxPin 42
            [](SessionFixture& s) {
                s.controller->requestMaker().requestMoreMessagesFor(*ann(), 1'700'000'000'000, std::nullopt);
            });

        addRow("MessageRequest for a group up to a message", 5,
            u"10 01" // 2 from
            "1a02 7539" // 3 till "u9"
            "4a04 2a026737"_qs, // 9 group: 5 groupID "g7"
            [](SessionFixture& s) { s.controller->requestMaker().requestMoreMessagesFor(*team(), 1, u"u9"_qs); });

        addRow("IntegrityData", 7,
            u"0a0a 30303030303030303432" // 1 conversationID "0000000042"
            "2205 0a0162 1012" // 4 messageDigests: 1 globalID "b", 2 status sint32 9
            "2205 0a0161 1003"_qs, // 4 messageDigests: "a", status -2
            [](SessionFixture& s) {
                const auto conversation = ann();
                auto older = Message::create(u"o"_qs, 1);
                older->setGlobalID(u"a"_qs);
                older->status = -2;
                auto newer = Message::create(u"n"_qs, 2);
                newer->setGlobalID(u"b"_qs);
                newer->status = 9;
                conversation->addOrUpdateMessage(older);
                conversation->addOrUpdateMessage(newer);
                s.controller->requestMaker().requestIntegrityCheck(*conversation);
            });

        addRow("IntegrityData without the pending messages", 7,
            u"0a0a 30303030303030303432"_qs, // 1 conversationID only
            [](SessionFixture& s) {
                const auto conversation = ann();
                auto pending = Message::create(u"p"_qs, 3);
                pending->isPending = true;
                conversation->addOrUpdateMessage(pending);
                s.controller->requestMaker().requestIntegrityCheck(*conversation);
            });

        addRow("ActionFromDesktop, read", 8,
            u"0a0a 30303030303030303432"_qs, // 1 conversationID only
            [](SessionFixture& s) { s.controller->requestMaker().sendReadConversationAction(*ann()); });

        addRow("ActionFromDesktop, clear history", 8,
            u"0a02 6737" // 1 conversationID "g7"
            "18 05"_qs, // 3 action, no message
            [](SessionFixture& s) {
                s.controller->requestMaker().actionFromDesktop(*team(), nullptr, ConversationAction::ClearHistory);
            });

        addRow("ActionFromDesktop on a message", 8,
            u"0a02 6737" // 1 conversationID "g7"
            "18 02" // 3 action
            "2202 7531"_qs, // 4 messageUuid "u1"
            [](SessionFixture& s) {
                auto message = Message::create(u"x"_qs, 1);
                message->setUuid(u"u1"_qs);
                s.controller->requestMaker().actionFromDesktop(
                    *team(), message.get(), ConversationAction::DeleteMessage);
            });

        addRow("NewMessage, text to a contact", 4,
            u"0a0b" // 1 richMessage, 11 bytes:
            "  0a02 6869" //   1 text "hi"
            "  1201 47" //   2 globalID "G"
            "  28 00" //   5 isGroupMessage false, written
            "  40 05" //   8 creationTime
            "2202 082a" // 4 contact: 1 vxPin 42
            "28 00"_qs, // 5 isGroupMessage false, written
            [](SessionFixture& s) {
                auto message = Message::create(u"hi"_qs, 5);
                message->setGlobalID(u"G"_qs);
                s.controller->requestMaker().sendTextMessage(*message, *ann());
            });

        addRow("NewMessage, reply in a group", 4,
            u"0a13" // 1 richMessage, 19 bytes:
            "  0a02 6869" //   1 text "hi"
            "  1201 47" //   2 globalID "G"
            "  1a06 120151 620155" //   3 quotedMessage: 2 globalID "Q", 12 uuid "U"
            "  28 01" //   5 isGroupMessage
            "  40 05" //   8 creationTime
            "1a04 2a026737" // 3 group: 5 groupID "g7"
            "28 01"_qs, // 5 isGroupMessage
            [](SessionFixture& s) {
                auto quoted = Message::create(u"q"_qs, 1);
                quoted->setGlobalID(u"Q"_qs);
                quoted->setUuid(u"U"_qs);
                auto message = Message::create(u"hi"_qs, 5);
                message->setGlobalID(u"G"_qs);
                message->quotedMessage = quoted;
                s.controller->requestMaker().sendTextMessage(*message, *team());
            });

        // Through the outgoing delivery, as the attachment flow sends it.
        addRow("NewMessage, file to a contact", 4,
            u"0a8e01"_qs // 1 richMessage, 142 bytes:
                + u"0a3d"_qs + hexOf("Not yet supported by the version of Android app you are using") // 1 text
                + u"1220"_qs + anyId // 2 globalID
                + u"  28 00" //   5 isGroupMessage
                  "  30 01" //   6 isFile
                  "  40 80d095ffbc31" //   8 creationTime
                  "  5220" //   10 fileData, 32 bytes:
                  "    0a02 8950" //     1 thumbnail
                  "    1201 6d" //     2 mediaUrl "m"
                  "    2201 c1" //     4 fileChecksum
                  "    2a05 612e706e67" //     5 fileName "a.png"
                  "    3201 4b" //     6 fileEncryptionKey
                  "    38 f09309" //     7 fileTotalSize 150000
                  "    48 03" //     9 fileType
                  "    5201 4e" //     10 fileNonce
                  "    6201 63" //     12 caption "c"
                  "2202 082a" // 4 contact: 1 vxPin 42
                  "28 00"_qs, // 5 isGroupMessage
            [](SessionFixture& s) {
                ann()->sendFileMessage(vexora::FileData::from_values(
                    u"m"_qs, u"a.png"_qs, 150'000, 3, "\xc1", "\x4b", "\x4e", u"c"_qs, QByteArray("\x89\x50")));
                s.clock.advance(4s);
            });
    }

    void commandsOnTheWire()
    {
        QFETCH(Send, send);
        QFETCH(quint8, type);
        QFETCH(QString, golden);
        send(*session_);
        QCOMPARE(session_->sent().size(), 1);
        QCOMPARE(lastSent().type, type);
        // Framed as version 6, unsealed, then the type; to the pairing's topic.
        const FakeLink::Published& published = session_->link().published.constLast();
        QCOMPARE(published.packet.left(3), QByteArrayLiteral("\x06\x01") + QByteArray(1, static_cast<char>(type)));
        QCOMPARE(published.topic, u"user/topic"_qs);
        const QString hex = QString::fromLatin1(lastSent().command.toHex());
        const QRegularExpression expected(QRegularExpression::anchoredPattern(golden.remove(u' ')));
        QVERIFY2(expected.match(hex).hasMatch(), qPrintable(u"sent     "_qs + hex + u"\nexpected "_qs + golden));
    }

    void conversationActions_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("withMessage");
        QTest::newRow("clear history") << 5 << false;
        QTest::newRow("delete message") << 2 << true;
    }

    // The phone names a message by its own id; a message without one yet gets no action at all.
    void aMessageWithoutItsPhoneIdGetsNoAction()
    {
        const auto conversation = Conversation::findOrCreateGroupBy(u"g7"_qs, u"Team"_qs);
        const auto before = session_->sent().size();
        for (const auto action : { ConversationAction::DeleteMessage, ConversationAction::RetractMessage,
                 ConversationAction::GroupMessageRecipient }) {
            maker().actionFromDesktop(*conversation, Message::create(u"x"_qs, 1).get(), action);
        }
        QCOMPARE(session_->sent().size(), before);
    }

    // After an action the composer takes the focus back, whether or not it named a message.
    void conversationActions()
    {
        QFETCH(int, action);
        QFETCH(bool, withMessage);
        const auto conversation = Conversation::findOrCreateGroupBy(u"g7"_qs, u"Team"_qs);
        QSignalSpy focus(conversation.get(), &Conversation::textFieldFocusStream);
        auto message = Message::create(u"x"_qs, 1);
        message->setUuid(u"u1"_qs);
        maker().actionFromDesktop(
            *conversation, withMessage ? message.get() : nullptr, static_cast<ConversationAction>(action));
        QCOMPARE(session_->sent().size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(focus.count(), 1);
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
