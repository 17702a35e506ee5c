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

    // Every field of the messages that travel inside the commands, with the bytes written out
    // from the field numbers and wire types the phone expects, so that a renumbered or retyped
    // field in the schema fails here even though the test peers load the same schema file.
    // Values are picked so that a wrong type shows: odd signed numbers differ between plain and
    // zigzag varints, and no two fields of a message share a value.
    static void addWholeMessageRows()
    {
        RichMessage text;
        text.set_text("hi");
        text.set_globalid("g1");
        text.set_status(-2);
        text.set_isgroupmessage(true);
        text.set_isreceived(true);
        text.set_creationtime(1'700'000'000'000);
        text.set_sendername("Ann");
        text.set_type(-14);
        text.set_uuid("u1");
        text.set_deliveredorreceivedtime(300);
        text.set_readtime(400);
        ::GroupRecipient* recipient = text.add_grouprecipient();
        recipient->set_name("B");
        recipient->set_vxpin("7");
        recipient->set_timeread(5);
        recipient->set_timedelivered(6);
        recipient->set_profileurl("p");
        text.set_isstatus(true);
        QTest::newRow("RichMessage with text") << serialize(text)
                                               << QByteArray::fromHex("0a02 6869" // 1 text "hi"
                                                                      "1202 6731" // 2 globalID "g1"
                                                                      "20 03" // 4 status sint32 -2
                                                                      "28 01" // 5 isGroupMessage
                                                                      "38 01" // 7 isReceived
                                                                      "40 80d095ffbc31" // 8 creationTime
                                                                      "4a03 416e6e" // 9 senderName "Ann"
                                                                      "58 1b" // 11 type sint32 -14
                                                                      "6202 7531" // 12 uuid "u1"
                                                                      "68 ac02" // 13 deliveredOrReceivedTime 300
                                                                      "70 9003" // 14 readTime 400
                                                                      "7a0d" // 15 groupRecipient, 13 bytes:
                                                                      "  1201 42" //   2 name "B"
                                                                      "  1a01 37" //   3 vxPin string "7"
                                                                      "  20 05" //   4 timeRead
                                                                      "  28 06" //   5 timeDelivered
                                                                      "  3a01 70" //   7 profileUrl "p"
                                                                      "8001 01"); // 16 isStatus: two-byte tag

        RichMessage reply;
        reply.set_text("re");
        reply.mutable_quotedmessage()->set_globalid("g1");
        reply.mutable_quotedmessage()->mutable_quotedmessage()->set_uuid("u0");
        QTest::newRow("RichMessage with quote") << serialize(reply)
                                                << QByteArray::fromHex("0a02 7265" // 1 text "re"
                                                                       "1a0a" // 3 quotedMessage, 10 bytes:
                                                                       "  1202 6731" //   2 globalID "g1"
                                                                       "  1a04" //   3 quotedMessage, 4 bytes:
                                                                       "    6202 7530"); //     12 uuid "u0"

        RichMessage attachment;
        attachment.set_globalid("g3");
        attachment.set_isfile(true);
        attachment.mutable_filedata()->set_mediaurl("m");
        QTest::newRow("RichMessage with file") << serialize(attachment)
                                               << QByteArray::fromHex("1202 6733" // 2 globalID "g3"
                                                                      "30 01" // 6 isFile
                                                                      "5203" // 10 fileData, 3 bytes:
                                                                      "  1201 6d"); //   2 mediaUrl "m"

        FileData data;
        data.set_thumbnail("\x89\x50");
        data.set_mediaurl("m");
        data.set_fileextension("png");
        data.set_filechecksum("\xc1");
        data.set_filename("a.png");
        data.set_fileencryptionkey("\x4b");
        data.set_filetotalsize(150'000);
        data.set_filepieces("\x01");
        data.set_filetype(3);
        data.set_filenonce("\x4e");
        data.set_fileaddress("\xad");
        data.set_caption("c");
        QTest::newRow("FileData") << serialize(data)
                                  << QByteArray::fromHex("0a02 8950" // 1 thumbnail
                                                         "1201 6d" // 2 mediaUrl "m"
                                                         "1a03 706e67" // 3 fileExtension "png"
                                                         "2201 c1" // 4 fileChecksum
                                                         "2a05 612e706e67" // 5 fileName "a.png"
                                                         "3201 4b" // 6 fileEncryptionKey
                                                         "38 f09309" // 7 fileTotalSize 150000
                                                         "4201 01" // 8 filePieces
                                                         "48 03" // 9 fileType
                                                         "5201 4e" // 10 fileNonce
                                                         "5a01 ad" // 11 fileAddress
                                                         "6201 63"); // 12 caption "c"

        ::Contact contact;
        contact.set_vxpin(1'234'567);
        contact.set_name("Ann");
        contact.add_richmessages()->set_globalid("g1");
        contact.add_richmessages()->set_globalid("g2");
        contact.set_profileurl("p");
        contact.set_ismute(true);
        contact.set_unreadcount(3);
        contact.set_servername("s");
        contact.set_orgname("o");
        contact.set_status(1);
        contact.set_hasconversation(true);
        QTest::newRow("Contact") << serialize(contact)
                                 << QByteArray::fromHex("08 87ad4b" // 1 vxPin uint64 1234567
                                                        "1203 416e6e" // 2 name "Ann"
                                                        "1a04 12026731" // 3 richMessages[0]: globalID "g1"
                                                        "1a04 12026732" // 3 richMessages[1]: globalID "g2"
                                                        "2201 70" // 4 profileUrl "p"
                                                        "28 01" // 5 isMute
                                                        "30 03" // 6 unreadCount int32 3
                                                        "3a01 73" // 7 serverName "s"
                                                        "4201 6f" // 8 orgName "o"
                                                        "48 01" // 9 status
                                                        "50 01"); // 10 hasConversation

        ::Group group;
        group.set_id(9);
        group.set_name("Team");
        group.set_description("d");
        group.add_richmessages()->set_globalid("g1");
        group.set_groupid("g7");
        ::GroupParticipant* member = group.add_groupparticipant();
        member->set_id(1);
        member->set_name("Bo");
        member->set_vxpin("42");
        member->set_inroster(true);
        member->set_profileurl("p");
        member->set_isadmin(true);
        member->set_ispending(true);
        group.set_ismute(true);
        group.set_unreadcount(2);
        QTest::newRow("Group") << serialize(group)
                               << QByteArray::fromHex("08 09" // 1 id
                                                      "1204 5465616d" // 2 name "Team"
                                                      "1a01 64" // 3 description "d"
                                                      "2204 12026731" // 4 richMessages[0]: globalID "g1"
                                                      "2a02 6737" // 5 groupID "g7"
                                                      "3213" // 6 groupParticipant, 19 bytes:
                                                      "  08 01" //   1 id
                                                      "  1202 426f" //   2 name "Bo"
                                                      "  2202 3432" //   4 vxPin string "42"
                                                      "  28 01" //   5 inRoster
                                                      "  3201 70" //   6 profileUrl "p"
                                                      "  38 01" //   7 isAdmin
                                                      "  40 01" //   8 isPending
                                                      "38 01" // 7 isMute
                                                      "40 02"); // 8 unreadCount
    }

private slots:
    void encodesAsTheWireExpects_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("expected");

        // How the schema's proto2 presence shows on the wire; the encodings of the number types
        // are pinned by the whole-message rows below.
        ContactRequest roster;
        roster.set_from(0);
        QTest::newRow("field set to its default is written") << serialize(roster) << QByteArray::fromHex("1000");
        QTest::newRow("field never set is not written") << serialize(ContactRequest {}) << QByteArray();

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

        addWholeMessageRows();
    }

    void encodesAsTheWireExpects()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, expected);
        QCOMPARE(encoded.toHex(), expected.toHex());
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
