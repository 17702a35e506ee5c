#include "proto/command.pb.h"

#include <QTest>

namespace {

QByteArray serialize(const google::protobuf::MessageLite& message)
{
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

template <typename T> T parse(const QByteArray& bytes)
{
    T message;
    if (!message.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size()))) {
        throw std::runtime_error("parse failed");
    }
    return message;
}

} // namespace

class TestCommandSchema : public QObject {
    Q_OBJECT

private slots:
    void encodesAsTheWireExpects_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("expected");

        ContactRequest roster;
        roster.set_from(0);
        QTest::newRow("field set to its default is written") << serialize(roster) << QByteArray::fromHex("1000");
        QTest::newRow("field never set is not written") << serialize(ContactRequest {}) << QByteArray();

        RichMessage removed;
        removed.set_status(-2);
        QTest::newRow("sint32 -2 is zigzag varint 3") << serialize(removed) << QByteArray::fromHex("2003");

        RichMessage typed;
        typed.set_type(-14);
        QTest::newRow("sint32 type -14 is varint 27") << serialize(typed) << QByteArray::fromHex("581b");

        RichMessage ordered;
        ordered.set_isstatus(true);
        ordered.set_text("a");
        QTest::newRow("fields in ascending number; 16 takes a two-byte tag") << serialize(ordered)
                                                                             << QByteArray::fromHex("0a0161"
                                                                                                    "800101");

        MessageRequest older;
        older.set_from(1700000000000);
        older.mutable_contact()->set_vxpin(42);
        QTest::newRow("int64 from and nested contact") << serialize(older)
                                                       << QByteArray::fromHex("1080d095ffbc31"
                                                                              "4202082a");

        ActionFromDesktop action;
        action.set_conversationid("0000000042");
        action.set_action(5);
        QTest::newRow("action without message uuid") << serialize(action)
                                                     << QByteArray::fromHex("0a0a30303030303030303432"
                                                                            "1805");

        GroupParticipant participant;
        participant.set_vxpin("77");
        QTest::newRow("participant pin is a string") << serialize(participant) << QByteArray::fromHex("22023737");

        GroupRecipient recipient;
        recipient.set_vxpin("77");
        QTest::newRow("recipient pin is a string") << serialize(recipient) << QByteArray::fromHex("1a023737");

        FileData file;
        file.set_filechecksum(std::string());
        QTest::newRow("empty bytes that were set are written") << serialize(file) << QByteArray::fromHex("2200");
    }

    void encodesAsTheWireExpects()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, expected);
        QCOMPARE(encoded.toHex(), expected.toHex());
    }

    void emptyPayloadParsesToDefaults()
    {
        const auto message = parse<NewMessage>(QByteArray());
        QVERIFY(!message.has_richmessage());
        QCOMPARE(message.richmessage().text(), std::string());
        QCOMPARE(message.unreadcount(), 0);
        QCOMPARE(message.isgroupmessage(), false);
        QCOMPARE(message.contact().vxpin(), 0u);
    }

    void nestedQuotesSurviveTheRoundTrip()
    {
        RichMessage message;
        message.set_globalid("outer");
        RichMessage* quote = message.mutable_quotedmessage();
        quote->set_globalid("middle");
        quote->mutable_quotedmessage()->set_globalid("inner");

        const auto back = parse<RichMessage>(serialize(message));
        QCOMPARE(back.quotedmessage().quotedmessage().globalid(), std::string("inner"));
        QVERIFY(!back.quotedmessage().quotedmessage().has_quotedmessage());
    }

    void presenceOfAttachmentFieldsIsKept()
    {
        FileData file;
        file.set_fileencryptionkey(std::string());
        const auto back = parse<FileData>(serialize(file));
        QVERIFY(back.has_fileencryptionkey());
        QVERIFY(!back.has_filechecksum());
        QVERIFY(!back.has_filenonce());
    }

    void unknownFieldsAreSkipped()
    {
        // Field 99 (varint) before a known field 2.
        const QByteArray bytes = QByteArray::fromHex("980601"
                                                     "1207")
            + QByteArray("abc1234");
        const auto message = parse<RichMessage>(bytes);
        QCOMPARE(message.globalid(), std::string("abc1234"));
    }

    void malformedBytesFailToParse()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, parse<NewMessage>(QByteArray::fromHex("0a05")));
    }
};

QTEST_GUILESS_MAIN(TestCommandSchema)
#include "tst_command_schema.moc"
