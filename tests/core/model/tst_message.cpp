/*
 * Tests Message and FileData, with no fixture. It checks how a message is created locally and from
 * a RichMessage proto, how global ids are generated, which proto fields are taken over, and how
 * ids, name and text read back after being written, including bytes that are not UTF-8 and broken
 * surrogates. It also checks what Message::copy keeps when the other message lacks a field.
 * FileData converts to and from its proto and throws IncompleteFileDataError when key, checksum or
 * nonce is missing. Each test builds its own objects.
 */
#include "model/message.h"
#include "proto/command.pb.h"

#include <QRegularExpression>
#include <QTest>

using namespace vexora;

class TestMessage : public QObject {
    Q_OBJECT

private slots:
    // A message created locally has type -1 and "You" as its sender. One read from an empty proto
    // has type 0, empty strings, no pending or failed flag and no file data.
    void desktopAndPhoneMessagesStartDifferently()
    {
        const auto desktop = Message::create(u"hi"_qs, 1000);
        QCOMPARE(desktop->type, -1);
        QCOMPARE(desktop->senderName(), u"You"_qs);
        QCOMPARE(desktop->creationTime, qint64 { 1000 });

        const auto phone = Message::fromRichProto(RichMessage {});
        QCOMPARE(phone->type, 0);
        QCOMPARE(phone->senderName(), QString());
        QCOMPARE(phone->globalID(), QString());
        QCOMPARE(phone->text(), QString());
        QVERIFY(!phone->isPending && !phone->isFailed);
        QVERIFY(!phone->fileData);
    }

    // Each id is 32 lowercase hex digits, and two messages created with the same time still get
    // different ids.
    void globalIdsAreFreshHexPerMessage()
    {
        static const QRegularExpression hex(u"^[0-9a-f]{32}$"_qs);
        const auto a = Message::create(u"a"_qs, 5);
        const auto b = Message::create(u"b"_qs, 5);
        QVERIFY(hex.match(a->globalID()).hasMatch());
        QVERIFY(hex.match(b->globalID()).hasMatch());
        QVERIFY(a->globalID() != b->globalID());
    }

    void phoneFieldsAreTakenOver()
    {
        RichMessage rich;
        rich.set_text("hello");
        rich.set_globalid("g1");
        rich.set_status(-2);
        rich.set_type(-14);
        rich.set_isreceived(true);
        rich.set_creationtime(1700000000123);
        rich.set_sendername("Ann");
        rich.set_uuid("u1");
        rich.set_readtime(7);
        rich.set_deliveredorreceivedtime(6);
        rich.set_isstatus(true);
        rich.mutable_quotedmessage()->set_globalid("q1");
        rich.mutable_quotedmessage()->mutable_quotedmessage()->set_globalid("q2");
        auto* recipient = rich.add_grouprecipient();
        recipient->set_name("Bob");
        recipient->set_timeread(11);
        recipient->set_timedelivered(10);
        recipient->set_profileurl("https://x/b.png");
        recipient->set_vxpin("99");

        // Nested quoted messages become a chain of two quoted Message objects, and each group
        // recipient becomes a MessageRecipient.
        const auto message = Message::fromRichProto(rich);
        QCOMPARE(message->text(), u"hello"_qs);
        QCOMPARE(message->status, -2);
        QCOMPARE(message->type, -14);
        QVERIFY(message->isReceived && message->isStatus);
        QCOMPARE(message->creationTime, qint64 { 1700000000123 });
        QCOMPARE(message->senderName(), u"Ann"_qs);
        QCOMPARE(message->uuid(), u"u1"_qs);
        QCOMPARE(message->readTime, qint64 { 7 });
        QCOMPARE(message->deliveredOrReceivedTime, qint64 { 6 });
        QCOMPARE(message->quotedMessage->quotedMessage->globalID(), u"q2"_qs);
        QCOMPARE(message->messageRecipientList.size(), 1);
        QCOMPARE(message->messageRecipientList[0].name, u"Bob"_qs);
        QCOMPARE(message->messageRecipientList[0].timeRead, qint64 { 11 });
        QCOMPARE(message->messageRecipientList[0].timeDelivered, qint64 { 10 });
    }

    // The ids and the sender's name share one block: each reads back as written whatever the
    // others hold, in any order of writing, past one length byte, in any script.
    void idsNameAndTextReadBackAsWritten()
    {
        const QString longUuid = QString(u'\u00e9').repeated(200); // 400 bytes: a two-byte length
        const QString name = u"Zo\u00eb \U0001F642 <b>"_qs;
        const QString text = u"Gr\u00fc\u00dfe \U0001F600\n\u7b2c\u4e8c\u884c"_qs;
        auto message = Message::create(u"first"_qs, 1);
        message->setUuid(longUuid);
        message->setSenderName(name);
        message->setGlobalID(u"g-1"_qs);
        message->setText(text);
        QCOMPARE(message->uuid(), longUuid);
        QCOMPARE(message->senderName(), name);
        QCOMPARE(message->globalID(), u"g-1"_qs);
        QCOMPARE(message->text(), text);
        // hasGlobalID needs an exact match, so neither a prefix nor a longer id counts.
        QVERIFY(message->hasGlobalID(u"g-1") && !message->hasGlobalID(u"g-") && !message->hasGlobalID(u"g-10"));

        // Clearing the name and the uuid leaves the global id intact.
        message->setSenderName(QString());
        message->setUuid(QString());
        QCOMPARE(message->senderName(), QString());
        QVERIFY(!message->hasUuid());
        QCOMPARE(message->globalID(), u"g-1"_qs);

        // Equal fields make an equal block, however they were written: a change shows in the bytes.
        auto other = Message::create(u"x"_qs, 2);
        // The other message has a different text and time, and its uuid was never set while this
        // one's was cleared. The test still expects equal identity bytes.
        other->setSenderName(QString());
        other->setGlobalID(u"g-1"_qs);
        QCOMPARE(other->identityBytes(), message->identityBytes());

        // A text or id that begins with U+FEFF keeps it.
        const QString withBom = QChar(0xFEFF) + u"hi"_qs;
        message->setText(withBom);
        message->setGlobalID(withBom);
        QCOMPARE(message->text(), withBom);
        QCOMPARE(message->globalID(), withBom);
        QVERIFY(message->hasGlobalID(withBom));

        // Half a surrogate pair, in the middle or at the end, is held as the replacement character.
        message->setText(QString(u"a"_qs + QChar(0xD800) + u"b"_qs));
        QCOMPARE(message->text(), u"a\uFFFDb"_qs);
        message->setText(QString(u"ab"_qs + QChar(0xDBFF)));
        QCOMPARE(message->text(), u"ab\uFFFD"_qs);
    }

    // Bytes that are not UTF-8, or that begin with a byte order mark, are held as reading them
    // makes of them: what the screens show, what goes back out and what finds the message agree.
    void wireBytesAreHeldAsTheyRead()
    {
        for (const std::string& bytes : { std::string("ok \xff\xfe\xc3 end"), std::string("\xEF\xBB\xBFid-1") }) {
            RichMessage rich;
            rich.set_text(bytes);
            rich.set_globalid(bytes);
            const auto message = Message::fromRichProto(rich);
            // The expected strings come from QString::fromUtf8 over the same bytes. The UTF-8 read
            // back must equal that string encoded again, not the bytes that came in.
            const QString read = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
            QCOMPARE(message->text(), read);
            QCOMPARE(message->textUtf8(), read.toUtf8()); // what goes back out
            QCOMPARE(message->globalID(), read);
            QVERIFY(message->hasGlobalID(read));
            QCOMPARE(message->globalIDUtf8(), QUtf8StringView(read.toUtf8()));
        }
    }

    // Copying from an echo with no text and no recipients keeps the held text and recipients. It
    // still takes the uuid, the status and the time, and it clears pending and failed.
    void copyKeepsTextAndRecipientsWhenTheOtherHasNone()
    {
        auto held = Message::create(u"original"_qs, 1);
        held->isPending = true;
        held->isFailed = true;
        held->messageRecipientList.append(MessageRecipient { u"Bob"_qs, 1, 2, QString() });

        Message echo(QString(), 9);
        echo.setGlobalID(held->globalID());
        echo.setUuid(u"phone-id"_qs);
        echo.status = 9;
        held->copy(echo);

        QCOMPARE(held->text(), u"original"_qs);
        QCOMPARE(held->messageRecipientList.size(), 1);
        QVERIFY(!held->isPending);
        QVERIFY(!held->isFailed);
        QCOMPARE(held->uuid(), u"phone-id"_qs);
        QCOMPARE(held->status, 9);
        QCOMPARE(held->creationTime, qint64 { 9 });

        // Once the echo has text, copy takes it over.
        echo.setText(u"edited"_qs);
        held->copy(echo);
        QCOMPARE(held->text(), u"edited"_qs);
    }

    // A checksum counts as present even when it is empty. An empty media url makes the file
    // unavailable for download without stopping to_proto, while a missing key, checksum or nonce
    // makes to_proto throw.
    void fileDataPresenceDecidesDownloadAndSending_data()
    {
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<bool>("withChecksum");
        QTest::addColumn<bool>("withNonce");
        QTest::addColumn<QString>("mediaUrl");
        QTest::addColumn<bool>("complete");
        QTest::newRow("complete") << true << true << true << u"https://o/1"_qs << true;
        QTest::newRow("no key") << false << true << true << u"https://o/1"_qs << false;
        QTest::newRow("no checksum") << true << false << true << u"https://o/1"_qs << false;
        QTest::newRow("no nonce") << true << true << false << u"https://o/1"_qs << false;
        QTest::newRow("empty address") << true << true << true << QString() << false;
    }

    void fileDataPresenceDecidesDownloadAndSending()
    {
        QFETCH(bool, withKey);
        QFETCH(bool, withChecksum);
        QFETCH(bool, withNonce);
        QFETCH(QString, mediaUrl);
        QFETCH(bool, complete);
        ::FileData proto;
        if (withKey) {
            proto.set_fileencryptionkey(std::string(32, 'k'));
        }
        if (withChecksum) {
            proto.set_filechecksum(std::string()); // present though empty
        }
        if (withNonce) {
            proto.set_filenonce(std::string(8, 'n'));
        }
        proto.set_mediaurl(mediaUrl.toStdString());
        proto.set_filename("a.png");
        proto.set_filetotalsize(1234);
        proto.set_filetype(1);

        const vexora::FileData model = vexora::FileData::from_proto(proto);
        QCOMPARE(model.isAvailableForDownload(), complete);
        QCOMPARE(model.fileChecksum.has_value(), withChecksum);
        const bool sendable = withKey && withChecksum && withNonce;
        if (sendable) {
            const ::FileData back = model.to_proto();
            QCOMPARE(back.fileencryptionkey(), proto.fileencryptionkey());
            QVERIFY(back.has_filechecksum());
            QCOMPARE(back.filetotalsize(), 1234u);
            // No extension was given, so to_proto writes none.
            QVERIFY(!back.has_fileextension());
        } else {
            QVERIFY_THROWS_EXCEPTION(IncompleteFileDataError, (void)model.to_proto());
        }
    }

    // from_values is given no caption and no thumbnail, and neither is written. A caption set to
    // an empty string is still not written.
    void toProtoWritesCaptionAndThumbnailOnlyWhenPresent()
    {
        vexora::FileData data = vexora::FileData::from_values(
            u"https://o/1"_qs, u"a.txt"_qs, 5, 3, "c", "k", "n", std::nullopt, std::nullopt);
        ::FileData plain = data.to_proto();
        QVERIFY(!plain.has_caption());
        QVERIFY(!plain.has_thumbnail());
        data.caption = QString();
        QVERIFY(!data.to_proto().has_caption());
        data.caption = u"look"_qs;
        data.thumbnail = QByteArrayLiteral("png");
        ::FileData rich = data.to_proto();
        QCOMPARE(rich.caption(), std::string("look"));
        QCOMPARE(rich.thumbnail(), std::string("png"));
    }

    // fileData is built only when isfile is set, and it carries the thumbnail bytes.
    void fileMessageBuildsItsDescriptor()
    {
        RichMessage rich;
        rich.set_isfile(true);
        rich.mutable_filedata()->set_mediaurl("https://o/2");
        rich.mutable_filedata()->set_thumbnail("T");
        QVERIFY(Message::fromRichProto(rich)->fileData);
        QCOMPARE(Message::fromRichProto(rich)->fileData->thumbnail.value(), QByteArrayLiteral("T"));
        rich.set_isfile(false);
        QVERIFY(!Message::fromRichProto(rich)->fileData);
    }

    // The descriptor lives outside the message, yet a copy is a copy: changing one message's file
    // data never shows in another's.
    void copiedFileDataIsItsOwn()
    {
        // copy gives the held message a FileData of its own, so changing its caption leaves the
        // original's as it was.
        const MessagePtr original = Message::create(QString(), 1);
        original->fileData = vexora::FileData::from_values(
            u"https://o/3"_qs, u"a.pdf"_qs, 9, 3, "c", "k", "n", u"first"_qs, std::nullopt);
        const MessagePtr held = Message::create(QString(), 2);
        held->copy(*original);
        held->fileData->caption = u"second"_qs;
        QCOMPARE(original->fileData->caption.value(), u"first"_qs);

        const std::optional<vexora::FileData> asOptional = original->fileData;
        QCOMPARE(asOptional->fileName, u"a.pdf"_qs);
        original->fileData = std::nullopt;
        QVERIFY(!original->fileData);
        QCOMPARE(original->fileData.value_or(vexora::FileData {}).fileName, QString());
        QVERIFY_THROWS_EXCEPTION(std::bad_optional_access, (void)original->fileData.value());
        // Copying from a message without file data clears the held message's file data.
        held->copy(*original);
        QVERIFY(!held->fileData);
        QVERIFY(asOptional.has_value()); // taken out before: a value of its own
    }
};

// Runs under a QCoreApplication.
QTEST_GUILESS_MAIN(TestMessage)
#include "tst_message.moc"
