/*
 * Tests a list model that shows a conversation's messages newest first and derives each row's look
 * from role data. The model picks up changes only after notifyConversationChanged has been called
 * and the event loop has run, so most tests follow the same order: change the conversation,
 * notify, call processEvents, then read. Signal spies and QAbstractItemModelTester check that
 * inserts, removals, resets and dataChanged signals stay as narrow as the change and agree with
 * the rows. Further tests cover sender colours, ticks, fingerprints, text width and layout,
 * accessible text, row shapes and highlighting.
 */
#include "conversation/detail_page_logic.h"
#include "conversation/message_list_model.h"
#include "fakes/session_fixture.h"
#include "rules/avatar.h"
#include "rules/bubble_layout.h"
#include "rules/message_row.h"
#include "rules/time_texts.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace vexora;
using namespace vexora::test;

namespace {

// Builds a message marked as received. The time decides where it sorts, so tests pick times to
// place rows. The sender is optional and defaults to an empty string.
MessagePtr received(qint64 time, const QString& text, const QString& sender = {})
{
    auto message = Message::create(text, time);
    message->isReceived = true;
    message->setSenderName(sender);
    return message;
}

} // namespace

class TestMessageListModel : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;

private slots:
    // Qt Test runs init before each test function and cleanup after it, so every test function
    // runs with a SessionFixture made just for it.
    void init() { session_ = std::make_unique<SessionFixture>(); }
    void cleanup() { session_.reset(); }

    // Rows follow the conversation only after a notification and an event pass. Adding a message
    // gives one rowsInserted signal. Clearing all messages gives one reset.
    void rowsFollowTheConversation()
    {
        auto group = Conversation::findOrCreateGroupBy(u"g"_qs, u"Team"_qs);
        group->addOrUpdateMessage(received(1000, u"first"_qs, u"0123456789 ~ann"_qs));
        MessageListModel model(group);
        // The tester checks every count and signal the model emits for consistency and fails the
        // current QtTest function on any mismatch.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 1);

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        group->addOrUpdateMessage(received(2000, u"second"_qs));
        group->notifyConversationChanged();
        // Until the change is announced, views read the rows they were told of.
        QVERIFY(model.data(model.index(0), MessageListModel::TextRole).toString().startsWith(u"first"_qs));
        // The queued change is delivered here. The 2000 message becomes row 0 because rows run
        // newest first.
        QCoreApplication::processEvents();
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(model.data(model.index(0), MessageListModel::TextRole).toString().startsWith(u"second"_qs));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);

        // Emptying the list is announced as a model reset rather than as removed rows, so reset
        // goes from 0 to 1.
        group->clearMessageList();
        group->notifyConversationChanged();
        QCoreApplication::processEvents();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(reset.count(), 1);
    }

    // Each change touches only its rows, so the list keeps its place; the checker verifies
    // that the announced rows match what the model reports afterwards.
    void changesMoveOnlyTheirRows_data()
    {
        QTest::addColumn<QList<qint64>>("added");
        QTest::addColumn<int>("removedIndex"); // newest first; -1: none
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("resets");
        // The 5000 and 6000 messages land together above the three existing rows, so one insert
        // covers both. The older 100 and 200 messages form one block at the bottom in the same
        // way.
        QTest::newRow("newer messages") << QList<qint64> { 5000, 6000 } << -1 << 1 << 0 << 0;
        QTest::newRow("older messages") << QList<qint64> { 100, 200 } << -1 << 1 << 0 << 0;
        QTest::newRow("one gone") << QList<qint64> {} << 1 << 0 << 1 << 0;
        // A removal combined with an addition in the same notification is expected to come out as
        // a single reset, not as separate insert and remove signals.
        QTest::newRow("gone and newer") << QList<qint64> { 5000 } << 1 << 0 << 0 << 1;
    }
    void changesMoveOnlyTheirRows()
    {
        QFETCH(QList<qint64>, added);
        QFETCH(int, removedIndex);
        auto chat = Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
        for (const qint64 time : { 1000, 2000, 3000 }) {
            chat->addOrUpdateMessage(received(time, u"at %1"_qs.arg(time)));
        }
        MessageListModel model(chat);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        if (removedIndex >= 0) {
            // Indexes count newest first, so removedIndex 1 removes the message at 2000.
            chat->removeMessage(*chat->messageAt(removedIndex));
        }
        for (const qint64 time : added) {
            chat->addOrUpdateMessage(received(time, u"at %1"_qs.arg(time)));
        }
        chat->notifyConversationChanged();
        QCoreApplication::processEvents();

        // Expected rows are the three seeds plus the added messages less any removed one. For
        // "gone and newer" that is 3 + 1 - 1 = 3.
        QCOMPARE(model.rowCount(), 3 + added.size() - (removedIndex >= 0 ? 1 : 0));
        QTEST(static_cast<int>(inserted.count()), "inserted");
        QTEST(static_cast<int>(removed.count()), "removed");
        QTEST(static_cast<int>(reset.count()), "resets");
        // Whatever signals were sent, each row must hold the very message the conversation has at
        // that index.
        for (int row = 0; row < model.rowCount(); ++row) {
            QCOMPARE(model.messageAt(row), chat->messageAt(row));
        }
    }

    // Two members with the same initial get their colours from their whole names; the quote's
    // name and a settled bubble's look come from the same rules.
    void senderColoursComeFromTheWholeName_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::newRow("plain name") << u"Anna"_qs;
        QTest::newRow("same initial") << u"Andreas"_qs;
        QTest::newRow("number and nickname") << u"0123456789 ~ann"_qs;
    }

    void senderColoursComeFromTheWholeName()
    {
        QFETCH(QString, sender);
        auto group = Conversation::findOrCreateGroupBy(u"g"_qs, u"Team"_qs);
        auto quoted = received(500, u"earlier"_qs, sender);
        group->addOrUpdateMessage(quoted);
        auto reply = received(1000, u"later"_qs, sender);
        reply->isGroupMessage = true;
        reply->quotedMessage = quoted;
        group->addOrUpdateMessage(reply);
        MessageListModel model(group);

        // The expected colour is computed from the full sender string, including the "~ann" part
        // in the third row. The reply's own sender and its quote's sender must both match it.
        const QColor expected = QColor::fromRgba(display::VXColorGenerator::getColor(sender));
        // Row 0 is the reply at 1000, since it is newer than the quoted message at 500.
        QCOMPARE(model.data(model.index(0), MessageListModel::SenderColorRole).value<QColor>(), expected);
        QCOMPARE(model.data(model.index(0), MessageListModel::QuoteSenderColorRole).value<QColor>(), expected);
        // A received group message with no other state gets a white bubble and a minimum width of
        // 10.
        QCOMPARE(model.data(model.index(0), MessageListModel::BubbleColorRole).value<QColor>(), QColor(Qt::white));
        QCOMPARE(model.data(model.index(0), MessageListModel::BubbleMinWidthRole).toReal(), 10.0);
    }

    // A row is decided once for all its roles; a tick arriving or the text being updated under
    // the same id must not leave the old decision on screen.
    void aChangedRowIsDecidedAnew()
    {
        auto chat = Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
        auto sent = Message::create(u"on my way"_qs, 1000);
        sent->isPending = true;
        chat->addOrUpdateMessage(sent);
        MessageListModel model(chat);
        const QModelIndex row = model.index(0);
        // Reads TickRole as an int and turns it back into a MessageMark so the comparisons stay
        // typed.
        const auto tick = [&] { return MessageMark(model.data(row, MessageListModel::TickRole).toInt()); };
        // While the message is pending, it shows no tick and no hover actions.
        QCOMPARE(tick(), MessageMark::None);
        QVERIFY(!model.data(row, MessageListModel::HoverActionsRole).toBool());

        sent->isPending = false;
        sent->status = 9; // the phone reports it read
        // The message is changed in place rather than replaced, so the model has to look at
        // content again. The row's identity alone would leave the old tick on screen.
        chat->notifyConversationChanged();
        QCoreApplication::processEvents();
        QCOMPARE(tick(), MessageMark::Read);
        QVERIFY(model.data(row, MessageListModel::HoverActionsRole).toBool());
        QVERIFY(model.data(row, MessageListModel::AccessibleTextRole).toString().endsWith(u", Read"_qs));

        // A new object with the same global ID and time goes through addOrUpdateMessage. Row 0
        // must then show the new text.
        auto edited = Message::create(u"here now"_qs, 1000);
        edited->setGlobalID(sent->globalID());
        chat->addOrUpdateMessage(edited);
        chat->notifyConversationChanged();
        QCoreApplication::processEvents();
        QVERIFY(model.data(row, MessageListModel::TextRole).toString().startsWith(u"here now"_qs));
    }

    // Every part of a message that a row may show moves its fingerprint, the quoted message's
    // shown parts included; equal messages give equal fingerprints.
    void everyShownPartMovesTheFingerprint()
    {
        auto quoted = received(500, u"earlier"_qs, u"Ann"_qs);
        // Each call builds an equal message with a fixed ID, the same quote, a file with a
        // thumbnail and one recipient. Every change below therefore starts from the same
        // fingerprint.
        const auto make = [&] {
            auto message = received(1000, u"hello"_qs, u"Ann"_qs);
            message->setGlobalID(u"id-1"_qs);
            message->quotedMessage = quoted;
            vexora::FileData file;
            file.fileName = u"a.pdf"_qs;
            file.thumbnail = QByteArray("png");
            message->fileData = file;
            message->messageRecipientList = { { u"Bob"_qs, 0, 5, {} } };
            return message;
        };
        const size_t original = messageRowFingerprint(*make());
        // Two separate objects with equal content must give equal fingerprints, so the object's
        // address cannot be part of the fingerprint.
        QCOMPARE(messageRowFingerprint(*make()), original);
        // Each entry changes exactly one shown part on a fresh copy. The check names the part
        // whose change left the fingerprint unmoved.
        const QList<std::pair<const char*, std::function<void(Message&)>>> changes {
            { "text", [](Message& m) { m.setText(u"hallo"_qs); } },
            { "status", [](Message& m) { m.status = 9; } },
            { "read time", [](Message& m) { m.readTime = 7; } },
            { "delivered time", [](Message& m) { m.deliveredOrReceivedTime = 7; } },
            { "sender", [](Message& m) { m.setSenderName(u"Anna"_qs); } },
            { "type", [](Message& m) { m.type = Message::WithdrawnType; } },
            { "pending", [](Message& m) { m.isPending = true; } },
            { "failed", [](Message& m) { m.isFailed = true; } },
            { "being sent", [](Message& m) { m.isBeingSent = true; } },
            { "direction", [](Message& m) { m.isReceived = false; } },
            { "file name", [](Message& m) { m.fileData->fileName = u"b.pdf"_qs; } },
            { "caption", [](Message& m) { m.fileData->caption = u"look"_qs; } },
            { "preview", [](Message& m) { m.fileData->thumbnail = QByteArray("jpg"); } },
            { "no file", [](Message& m) { m.fileData = std::nullopt; } },
            { "read by a member",
                [](Message& m) {
                    // Only the recipient's second field changes, from 0 to 9. The name and the
                    // other fields stay the same.
                    m.messageRecipientList = { { u"Bob"_qs, 9, 5, {} } };
                } },
            { "quote's text", [](Message& m) { m.quotedMessage = received(500, u"later"_qs, u"Ann"_qs); } },
            { "no quote", [](Message& m) { m.quotedMessage = nullptr; } },
        };
        for (const auto& [name, change] : changes) {
            auto message = make();
            change(*message);
            QVERIFY2(messageRowFingerprint(*message) != original, name);
        }
        // The quoted message is edited in place and stays the same object, yet new fingerprints
        // must differ. So the quote is hashed by its shown content, not only by reference.
        quoted->setText(u"edited"_qs);
        QVERIFY2(messageRowFingerprint(*make()) != original, "quoted message edited in place");
    }

    // A new message in a long chat redraws no other row; a changed message redraws its own row
    // wherever it moved to; a new name of the chat redraws them all.
    void onlyRowsWhoseMessageChangedAreDrawnAgain()
    {
        auto chat = Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
        QList<MessagePtr> messages;
        for (const qint64 time : { 1000, 2000, 3000, 4000 }) {
            messages.append(received(time, u"at %1"_qs.arg(time)));
            chat->addOrUpdateMessage(messages.last());
        }
        MessageListModel model(chat);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Clears the spy, applies the change, notifies, runs events, and returns the first and
        // last row of every dataChanged signal.
        const auto step = [&](const std::function<void()>& change) {
            changed.clear();
            change();
            chat->notifyConversationChanged();
            QCoreApplication::processEvents();
            QList<std::pair<int, int>> runs;
            for (const QList<QVariant>& signal : changed) {
                runs.append({ signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row() });
            }
            return runs;
        };
        using Runs = QList<std::pair<int, int>>;

        // A message that only adds a row on top redraws nothing else; it is reported as an insert.
        QCOMPARE(step([&] { chat->addOrUpdateMessage(received(5000, u"new"_qs)); }), Runs {});
        // A notification with no real change emits no dataChanged at all.
        QCOMPARE(step([] {}), Runs {});
        // After the 5000 and 6000 messages, the order is 6000, 5000, 4000, 3000, 2000, 1000. The
        // edited 2000 message is therefore row 4, and only that row is redrawn.
        QCOMPARE(step([&] {
            messages.at(1)->setText(u"edited"_qs); // row 4 once the newer one is in, newest first
            chat->addOrUpdateMessage(received(6000, u"newer"_qs));
        }),
            Runs({ { 4, 4 } }));
        QVERIFY(model.data(model.index(4), MessageListModel::TextRole).toString().startsWith(u"edited"_qs));
        QCOMPARE(step([&] {
            // Removing the 4000 message shifts the 1000 message, whose status changes, to row 4.
            // Only that row is redrawn; the removal comes as its own signal.
            chat->removeMessage(*messages.at(3));
            messages.at(0)->status = 9;
        }),
            Runs({ { 4, 4 } }));
        // Renaming the chat changes something every row depends on, so one signal covers all five
        // rows, 0 to 4.
        QCOMPARE(step([&] { chat->name = u"Anna"_qs; }), Runs({ { 0, 4 } }));
    }

    void theWindowSetsTheTextWidth()
    {
        auto chat = Conversation::findOrCreateGroupBy(u"g"_qs, u"Team"_qs);
        chat->addOrUpdateMessage(received(1000, u"hi"_qs));
        MessageListModel model(chat);
        // At 300 the half-width rule would give less than 200, so the floor of 200 applies
        // instead.
        model.setWindowWidth(300);
        QCOMPARE(model.bubbleTextWidth(), 200.0); // never narrower
        model.setWindowWidth(1000);
        QCOMPARE(model.bubbleTextWidth(), 484.0); // half the window less the list's margin
        QCOMPARE(model.data(model.index(0), MessageListModel::TextWidthRole).toReal(), 484.0);
    }

    // A text's layout is kept for the next ask, and a new width or time row lays it out anew.
    void theTextFollowsTheWidthItIsLaidOutFor()
    {
        auto chat = Conversation::findOrCreateGroupBy(u"g"_qs, u"Team"_qs);
        // The long run of w's makes the text wide enough to wrap at the narrow width.
        const QString text = u"see you at the station at nine tomorrow wwwwwwwwwwwwwwwwww"_qs;
        chat->addOrUpdateMessage(received(1000, text));
        MessageListModel model(chat);
        const auto onOwnLine = [&model] { return model.data(model.index(0), MessageListModel::TimeOnOwnLineRole); };
        model.setWindowWidth(1000);
        QCOMPARE(onOwnLine(), QVariant(false));
        model.setWindowWidth(300);
        // At 300 the text's last line leaves no room for the time, so the time gets its own line.
        // The text role then ends the text with a newline.
        QCOMPARE(onOwnLine(), QVariant(true));
        QVERIFY(model.data(model.index(0), MessageListModel::TextRole).toString().startsWith(text + u"\n"_qs));
        // Going back to 1000 must drop the narrow layout. A layout cached without its width would
        // keep the time on its own line.
        model.setWindowWidth(1000);
        QCOMPARE(onOwnLine(), QVariant(false));
    }

    void accessibleTexts_data()
    {
        QTest::addColumn<MessagePtr>("message");
        QTest::addColumn<QString>("expected");
        // Each message has time 0, so every expected string ends with the trimmed
        // bubbleTimeText(0).
        const auto make = [](const QString& text, bool received, const QString& sender = {}) {
            auto message = Message::create(text, 0);
            message->isReceived = received;
            message->setSenderName(sender);
            return message;
        };
        const QString time = bubbleTimeText(0).trimmed();
        // In a contact's chat the message's own sender name is ignored and the chat name passed in
        // is spoken. Here "You" gives way to "Ann".
        QTest::newRow("received in a contact's chat") << make(u"hi"_qs, true, u"You"_qs) << u"Ann, hi, "_qs + time;
        auto inGroup = make(u"hi"_qs, true, u"Bob"_qs);
        inGroup->isGroupMessage = true;
        QTest::newRow("received in a group") << inGroup << u"Bob, hi, "_qs + time;
        auto read = make(u"ok"_qs, false);
        read->status = 9;
        QTest::newRow("sent and read") << read << u"You, ok, "_qs + time + u", Read"_qs;
        auto failed = make(u"ok"_qs, false);
        failed->isPending = true;
        failed->isFailed = true;
        QTest::newRow("not sent") << failed << u"You, ok, "_qs + time + u", Not sent"_qs;
        // A file message with file type 0 is read as "Image", followed by its caption. Its empty
        // text adds nothing.
        auto photo = make(QString(), true);
        photo->isFile = true;
        photo->fileData = vexora::FileData {};
        photo->fileData->fileType = 0;
        photo->fileData->caption = u"beach"_qs;
        QTest::newRow("photo with caption") << photo << u"Ann, Image, beach, "_qs + time;
        auto status = make(u"Ann joined"_qs, true);
        status->isStatus = true;
        // A status message is read as its text alone, with no name or time.
        QTest::newRow("status card") << status << u"Ann joined"_qs;
    }

    void accessibleTexts()
    {
        QFETCH(MessagePtr, message);
        QTEST(MessageListModel::accessibleText(*message, u"Ann"_qs), "expected");
    }

    // What a row draws, by the message it holds: a bubble, a card in its colour, or no room.
    void rowShapes_data()
    {
        QTest::addColumn<bool>("isReceived");
        QTest::addColumn<bool>("isStatus");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("bubble");
        QTest::addColumn<bool>("card");
        QTest::addColumn<QColor>("cardColor");
        QTest::addColumn<qreal>("cardRadius");
        QTest::addColumn<QColor>("textColor");
        QTest::addColumn<QColor>("strip");
        // An invalid QColor is the expected card colour for rows that draw no card.
        const QColor none;
        const QColor text(0x21, 0x21, 0x21);
        const QColor noStrip(Qt::transparent);
        QTest::newRow("received") << true << false << 0 << true << false << none << 0.0 << text << noStrip;
        QTest::newRow("sent") << false << false << -1 << true << false << none << 0.0 << text << noStrip;
        QTest::newRow("withdrawn, received") << true << false << int(Message::WithdrawnType) << true << false << none
                                             << 0.0 << QColor(0x80, 0x80, 0x80) << noStrip;
        QTest::newRow("unread divider") << false << true << int(Message::UnreadMarkerType) << false << true
                                        << QColor(Qt::white) << 4.0 << text << QColor::fromRgbF(1, 1, 1, 0.4f);
        QTest::newRow("status -3") << false << true << -3 << false << true << QColor(0xFE, 0xF3, 0xC5) << 8.0 << text
                                   << noStrip;
        QTest::newRow("status -6") << false << true << -6 << false << true << QColor(0xFE, 0xF3, 0xC5) << 8.0 << text
                                   << noStrip;
        QTest::newRow("other status") << false << true << 7 << false << true << QColor(0xE1, 0xF3, 0xFB) << 8.0 << text
                                      << noStrip;
        // A withdrawn status message draws neither a bubble nor a card, so the row takes no room.
        QTest::newRow("hidden status") << false << true << int(Message::WithdrawnType) << false << false << none << 0.0
                                       << QColor(0x80, 0x80, 0x80) << noStrip;
    }

    void rowShapes()
    {
        QFETCH(bool, isReceived);
        QFETCH(bool, isStatus);
        QFETCH(int, type);
        auto chat = Conversation::findOrCreateGroupBy(u"g"_qs, u"Team"_qs);
        auto message = Message::create(u"text"_qs, 1000);
        message->isReceived = isReceived;
        message->isStatus = isStatus;
        message->type = type;
        chat->addOrUpdateMessage(message);
        MessageListModel model(chat);
        const QModelIndex row = model.index(0);
        QTEST(model.data(row, MessageListModel::IsBubbleRole).toBool(), "bubble");
        QTEST(model.data(row, MessageListModel::IsCardRole).toBool(), "card");
        QTEST(model.data(row, MessageListModel::CardColorRole).value<QColor>(), "cardColor");
        QTEST(model.data(row, MessageListModel::CardRadiusRole).toReal(), "cardRadius");
        QTEST(model.data(row, MessageListModel::TextColorRole).value<QColor>(), "textColor");
        QTEST(model.data(row, MessageListModel::CardStripColorRole).value<QColor>(), "strip");
    }

    void rolesCarryTheRowsDecisions()
    {
        auto group = Conversation::findOrCreateGroupBy(u"g"_qs, u"Team"_qs);
        auto quoted = received(500, u"what\nabout"_qs, u"Bob"_qs);
        group->addOrUpdateMessage(quoted);
        auto reply = Message::create(u"see vexora.io"_qs, 1000);
        reply->quotedMessage = quoted;
        reply->isPending = true;
        group->addOrUpdateMessage(reply);
        // This message at 1500 is the newest, so it becomes row 0. Its sender string splits at the
        // space into a name and a nickname.
        group->addOrUpdateMessage(received(1500, u"hi"_qs, u"0123456789 ~ann"_qs));
        MessageListModel model(group);

        const QModelIndex newest = model.index(0);
        QCOMPARE(model.data(newest, MessageListModel::KindRole).toInt(), int(DetailPageLogic::ItemKind::Received));
        QCOMPARE(model.data(newest, MessageListModel::SenderNameRole).toString(), u"0123456789"_qs);
        QCOMPARE(model.data(newest, MessageListModel::SenderNicknameRole).toString(), u"~ann"_qs);
        // The text role pads the message text with spaces after it, so only the start is compared.
        QVERIFY(model.data(newest, MessageListModel::TextRole).toString().startsWith(u"hi   "_qs));

        const QModelIndex sent = model.index(1);
        QVERIFY(model.data(sent, MessageListModel::ShowsYouRole).toBool());
        QVERIFY(model.data(sent, MessageListModel::HasQuoteRole).toBool());
        // Line breaks in the quoted text become spaces in the quote preview.
        QCOMPARE(model.data(sent, MessageListModel::QuoteTextRole).toString(), u"what about"_qs);
        QCOMPARE(model.data(sent, MessageListModel::QuoteWidthRole).toDouble(), 200.0);
        QVERIFY(!model.data(sent, MessageListModel::HoverActionsRole).toBool()); // pending
        // The web address in the text is turned into an anchor whose href takes the form "link:"
        // plus a number, here 1.
        QVERIFY(model.data(sent, MessageListModel::LinkedTextRole).toString().contains(u"<a href=\"link:1\""_qs));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Highlighting row 1 emits a dataChanged whose role list includes BubbleColorRole. A view
        // therefore repaints the bubble in the highlight colour given by bubbleColor(false, true).
        model.setHighlightedIndex(1);
        QVERIFY(model.data(sent, MessageListModel::HighlightedRole).toBool());
        QCOMPARE(model.data(sent, MessageListModel::BubbleColorRole).value<QColor>(), bubbleColor(false, true));
        QVERIFY(changed.first().at(2).value<QList<int>>().contains(MessageListModel::BubbleColorRole));
        model.setHighlightedIndex(-1);
        QVERIFY(!model.data(sent, MessageListModel::HighlightedRole).toBool());
        // Setting and then clearing the highlight gives exactly two signals, one for each call.
        QCOMPARE(changed.count(), 2);
    }
};

// QTEST_MAIN creates the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestMessageListModel)
#include "tst_message_list_model.moc"
