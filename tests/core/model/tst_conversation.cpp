/*
 * Tests Conversation's registry lookups, its listing rules, how it orders and updates messages,
 * where it places the unread marker, how it delivers stream signals, its recency sort, message
 * removal and the conditions for a message notification. Each test gets a fresh SessionFixture in
 * init, with a MessageNotifications built over the fixture's controller and the shared
 * RecordingNotifier. cleanup tears down the notifications before the fixture. Two helpers keep the
 * tests short: one builds a message at a given creation time with an optional global id, the other
 * reads a conversation's times in stored order. Many checks call processEvents before counting a
 * spy, because the signals arrive only when the event loop runs.
 */
#include "fakes/log_capture.h"
#include "fakes/recording_notifier.h"
#include "fakes/session_fixture.h"
#include "model/conversation.h"
#include "shell/message_notifications.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace vexora;
using namespace vexora::test;

namespace {

// The text is "m" plus the time, so messages differ by time. A global id is set only when a
// non-empty one is given; otherwise the message keeps the one Message::create gave it.
MessagePtr at(qint64 creationTime, const QString& globalID = {})
{
    auto message = Message::create(QStringLiteral("m%1").arg(creationTime), creationTime);
    if (!globalID.isEmpty()) {
        message->setGlobalID(globalID);
    }
    return message;
}

// Lists creation times in the conversation's stored order, so one list comparison such as {30, 20,
// 10} checks the whole order.
QList<qint64> times(const Conversation& conversation)
{
    QList<qint64> result;
    for (const auto& message : conversation.messages()) {
        result.append(message->creationTime);
    }
    return result;
}

} // namespace

class TestConversation : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;
    // Lives for the whole test object, so init clears its titles and each test sees only its own
    // notifications.
    RecordingNotifier notifier_;
    std::unique_ptr<MessageNotifications> notifications_;

private slots:
    void init()
    {
        session_ = std::make_unique<SessionFixture>();
        notifier_.titles.clear();
        // Built after the fixture because it is handed the fixture's controller; cleanup resets it
        // first for the same reason.
        notifications_ = std::make_unique<MessageNotifications>(notifier_, *session_->controller);
    }
    void cleanup()
    {
        notifications_.reset();
        session_.reset();
    }

    // A contact's uid is its number padded to ten digits: 7 gives "0000000007". A second lookup
    // with the same number returns the same object and ignores the new name and url. A group
    // lookup by the same id behaves the same way. findByUID finds both kinds and returns null for
    // an unknown uid.
    void contactIdentityAndLookups()
    {
        const auto seven = Conversation::findOrCreateContactBy(7, u"Seven"_qs, u"https://p/7"_qs);
        QCOMPARE(seven->uid, u"0000000007"_qs);
        QVERIFY(!seven->isGroup);

        const auto again = Conversation::findOrCreateContactBy(7, u"Renamed"_qs, std::nullopt);
        QCOMPARE(again, seven);
        QCOMPARE(again->name, u"Seven"_qs);
        QCOMPARE(again->profileUrl, std::optional<QString>(u"https://p/7"_qs));

        const auto group = Conversation::findOrCreateGroupBy(u"g-1"_qs, u"Team"_qs);
        QVERIFY(group->isGroup);
        QCOMPARE(Conversation::findOrCreateGroupBy(u"g-1"_qs, u"Other"_qs), group);
        QCOMPARE(Conversation::findByUID(u"0000000007"_qs), seven);
        QCOMPARE(Conversation::findByUID(u"g-1"_qs), group);
        QVERIFY(!Conversation::findByUID(u"nope"_qs));
    }

    // A contact with one message is left out of all(), while an empty group is listed.
    // findConversation still finds that contact and matches names without regard to case: "ARTIST"
    // finds "Solo Artist". Once the contact has a second message it is listed ahead of the group.
    void listingNeedsTwoMessagesForContactsButNotForGroups()
    {
        const auto solo = Conversation::findOrCreateContactBy(1, u"Solo Artist"_qs, std::nullopt);
        const auto group = Conversation::findOrCreateGroupBy(u"g"_qs, u"Empty Group"_qs);
        solo->addOrUpdateMessage(at(10));
        QCOMPARE(Conversation::all(), QList<ConversationPtr> { group });
        QCOMPARE(Conversation::findConversation(u"ARTIST"_qs), QList<ConversationPtr> { solo });
        solo->addOrUpdateMessage(at(20));
        QCOMPARE(Conversation::all(), (QList<ConversationPtr> { solo, group }));
        // An empty query returns the same list as all().
        QCOMPARE(Conversation::findConversation(QString()), Conversation::all());

        // The contact has messages and the group has none, so sorting by recency puts the contact
        // first.
        Conversation::sortByRecent();
        QCOMPARE(Conversation::all().first(), solo);
        // clear empties the registry, but pointers the test still holds stay usable.
        Conversation::clear();
        QVERIFY(Conversation::all().isEmpty());
        QCOMPARE(solo->messageCount(), 2); // a held conversation stays as it was
    }

    // The test first adds 20, 10 and 30, so the list starts as {30, 20, 10}, newest first. On a
    // tie, a message equal to the newest goes before the existing one, and a message equal to the
    // oldest goes after it.
    void insertionOrderByCreationTime_data()
    {
        QTest::addColumn<qint64>("added");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("newer goes first") << qint64 { 40 } << QList<qint64> { 40, 30, 20, 10 };
        QTest::newRow("equal to newest goes first") << qint64 { 30 } << QList<qint64> { 30, 30, 20, 10 };
        QTest::newRow("equal to oldest goes last") << qint64 { 10 } << QList<qint64> { 30, 20, 10, 10 };
        QTest::newRow("older goes last") << qint64 { 5 } << QList<qint64> { 30, 20, 10, 5 };
        QTest::newRow("in between re-sorts") << qint64 { 25 } << QList<qint64> { 30, 25, 20, 10 };
    }

    void insertionOrderByCreationTime()
    {
        QFETCH(qint64, added);
        QFETCH(QList<qint64>, expected);
        const auto conversation = Conversation::findOrCreateContactBy(5, u"A"_qs, std::nullopt);
        for (qint64 t : { 20, 10, 30 }) {
            conversation->addOrUpdateMessage(at(t));
        }
        const auto message = at(added);
        conversation->addOrUpdateMessage(message);
        QCOMPARE(times(*conversation), expected);
        // lastUpdateTime follows the newest creation time. It rises to 40 in the first row and
        // stays at 30 when 5 is added.
        QCOMPARE(conversation->lastUpdateTime, expected.first());
        // In a tie both messages have the same time, so times() cannot show which one moved;
        // comparing the object itself shows where the new one landed.
        if (added == 30) {
            QCOMPARE(conversation->messageAt(0), message);
        }
        if (added == 10) {
            QCOMPARE(conversation->messageAt(3), message);
        }
    }

    // A message whose global id is already held is copied into the held object rather than
    // inserted. The count stays at 2, and the held message keeps index 1 below the message at 20.
    // It takes the echo's status and its time of 99, yet it is not moved.
    void knownGlobalIdUpdatesInPlace()
    {
        const auto conversation = Conversation::findOrCreateGroupBy(u"g"_qs, u"G"_qs);
        const auto held = at(10, u"same"_qs);
        conversation->addOrUpdateMessage(at(20));
        conversation->addOrUpdateMessage(held);
        QVERIFY(held->isGroupMessage); // forced for a group
        const auto echo = at(99, u"same"_qs);
        echo->status = 8;
        conversation->addOrUpdateMessage(echo);
        QCOMPARE(conversation->messageCount(), 2);
        QCOMPARE(conversation->messageAt(1), held);
        QCOMPARE(held->status, 8);
        QCOMPARE(held->creationTime, qint64 { 99 }); // not moved although its time changed
        QCOMPARE(conversation->findMessageByGlobalID(u"same"_qs), held);
    }

    // Five messages at times 1 to 5 are stored as {5, 4, 3, 2, 1}. With three unread, the marker
    // goes below the three newest, at index 3, and the log reports position 2.
    void unreadMarkerLandsBelowTheUnreadAndIsReplaced()
    {
        LogCapture log;
        const auto conversation = Conversation::findOrCreateContactBy(42, u"A"_qs, std::nullopt);
        for (qint64 t = 1; t <= 5; ++t) {
            conversation->addOrUpdateMessage(at(t));
        }
        conversation->unreadCount = 3;
        auto marker = Message::createStatusMessage(conversation->uid, getUnreadText(3), 100);
        conversation->addOrUpdateMessageUnreadCount(marker, *conversation);
        QCOMPARE(conversation->messageAt(3), marker);
        QVERIFY(log.contains(u"unread position 2"_qs));

        // The second marker replaces the first, so the count stays at six: five messages and one
        // marker. With one unread, the new marker sits at index 1.
        conversation->unreadCount = 1;
        auto second = Message::createStatusMessage(conversation->uid, getUnreadText(1), 200);
        conversation->addOrUpdateMessageUnreadCount(second, *conversation);
        QCOMPARE(conversation->messageCount(), 6);
        QCOMPARE(conversation->messageAt(1), second);
        QCOMPARE(second->text(), u"1 UNREAD MESSAGE"_qs);
        QVERIFY(log.contains(u"unread position 1"_qs));

        conversation->unreadCount = 50; // beyond the held messages: after the oldest
        auto far = Message::createStatusMessage(conversation->uid, getUnreadText(50), 300);
        conversation->addOrUpdateMessageUnreadCount(far, *conversation);
        QCOMPARE(conversation->messageAt(conversation->messageCount() - 1), far);
        QCOMPARE(conversation->messageCount(), 6);
    }

    // While this conversation is the controller's current one, addOrUpdateMessageUnreadCount adds
    // no marker. The current conversation is reset afterwards so the change does not reach the
    // checks that follow.
    void markerIsNotPlacedInTheOpenConversation()
    {
        const auto conversation = Conversation::findOrCreateContactBy(42, u"A"_qs, std::nullopt);
        conversation->addOrUpdateMessage(at(1));
        conversation->unreadCount = 1;
        session_->controller->currentConversation = conversation;
        conversation->addOrUpdateMessageUnreadCount(
            Message::createStatusMessage(conversation->uid, u"x"_qs, 5), *conversation);
        QCOMPARE(conversation->messageCount(), 1);
        session_->controller->currentConversation.reset();
    }

    // clearUnread signals a stream change only when it actually removed a marker. With no marker,
    // processing events delivers nothing. With one, the marker is removed and the removal is
    // logged by uid.
    void clearUnreadRemovesTheMarkerAndTellsOnlyThen()
    {
        LogCapture log;
        const auto conversation = Conversation::findOrCreateContactBy(42, u"A"_qs, std::nullopt);
        conversation->addOrUpdateMessage(at(1));
        QSignalSpy changes(conversation.get(), &Conversation::stream);
        conversation->clearUnread(conversation->uid);
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 0);

        conversation->unreadCount = 1;
        conversation->addOrUpdateMessageUnreadCount(
            Message::createStatusMessage(conversation->uid, getUnreadText(1), 5), *conversation);
        conversation->clearUnread(conversation->uid);
        QCOMPARE(conversation->messageCount(), 1);
        QVERIFY(log.contains(u"Remove unread 0000000042"_qs));
        QCOMPARE(changes.count(), 0); // delivered after the step
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 1);
    }

    // listenerCount counts the spies connected to the streams: 0 before any, 1 with the stream
    // spy, and 3 once the reply and focus spies are added. Notifications sent before any listener
    // connected are not replayed to later ones.
    void streamsEmitOnlyToCurrentListenersWithoutReplay()
    {
        const auto conversation = Conversation::findOrCreateContactBy(3, u"A"_qs, std::nullopt);
        QCOMPARE(conversation->listenerCount(), 0);
        conversation->notifyConversationChanged(1);
        Conversation::notifyConversationListChanged();
        QSignalSpy late(conversation.get(), &Conversation::stream);
        QCOMPARE(conversation->listenerCount(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(late.count(), 0);

        conversation->notifyConversationChanged(1);
        QCoreApplication::processEvents();
        QCOMPARE(late.count(), 1);
        QCOMPARE(late.first().first().toInt(), 1);

        QSignalSpy replies(conversation.get(), &Conversation::replyStream);
        QSignalSpy focus(conversation.get(), &Conversation::textFieldFocusStream);
        QCOMPARE(conversation->listenerCount(), 3);
        const auto message = at(1);
        // A single setReplyMessage call gives one reply signal carrying the message and one
        // text-field focus signal.
        conversation->setReplyMessage(message);
        QCoreApplication::processEvents();
        QCOMPARE(replies.count(), 1);
        QCOMPARE(replies.first().first().value<MessagePtr>(), message);
        QCOMPARE(focus.count(), 1);
    }

    // The view listens to the loading state alone; it is not one of the four streams, yet it must
    // still be told, in order, that loading began and that the next change ended it.
    void olderMessagesLoadingReachesItsOwnListener()
    {
        const auto conversation = Conversation::findOrCreateContactBy(3, u"A"_qs, std::nullopt);
        // Connecting this spy leaves listenerCount at 0. The false that ends loading comes from
        // the notifyConversationChanged call that follows.
        QSignalSpy loading(conversation.get(), &Conversation::olderMessagesLoadingChanged);
        QCOMPARE(conversation->listenerCount(), 0);
        conversation->notifyOlderMessagesLoading();
        conversation->notifyConversationChanged();
        QCOMPARE(loading.count(), 0); // delivered after the step
        QCoreApplication::processEvents();
        QCOMPARE(loading.count(), 2);
        QCOMPARE(loading.at(0).first().toBool(), true);
        QCOMPARE(loading.at(1).first().toBool(), false);
    }

    // A burst changes a chat thousands of times in one step; the screens read the chat when told,
    // so a change already waiting tells the later ones too, but a different code keeps its place.
    void changesOfOneStepReachTheScreensOnceEachInOrder()
    {
        const auto conversation = Conversation::findOrCreateGroupBy(u"g"_qs, u"G"_qs);
        QSignalSpy changes(conversation.get(), &Conversation::stream);
        QSignalSpy loading(conversation.get(), &Conversation::olderMessagesLoadingChanged);
        QSignalSpy list(&Conversation::registry(), &ConversationRegistry::convStream);
        // Three rounds of chat and list changes within one step reach each spy once.
        for (int i = 0; i < 3; ++i) {
            conversation->notifyConversationChanged();
            Conversation::notifyConversationListChanged();
        }
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(list.count(), 1);

        changes.clear();
        loading.clear();
        // Codes 1, 1, 0, 0, 1 arrive as 1, 0, 1. A repeat merges into a waiting change with the
        // same code, while a different code is delivered as a signal of its own.
        for (int code : { 1, 1, 0, 0, 1 }) {
            conversation->notifyConversationChanged(code);
        }
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 3);
        QCOMPARE(changes.at(0).first().toInt(), 1);
        QCOMPARE(changes.at(1).first().toInt(), 0);
        QCOMPARE(changes.at(2).first().toInt(), 1);
        QCOMPARE(loading.last().first().toBool(), true);

        conversation->notifyConversationChanged(); // after delivery, a change is told again
        Conversation::notifyConversationListChanged();
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 4);
        QCOMPARE(list.count(), 2);
    }

    // After a change of one chat's time the list is ordered as a stable sort would order it, ties
    // included, however many chats changed.
    void sortByRecentOrdersAsAStableSort()
    {
        // The fixed seed makes every run draw the same times, so a failure can be reproduced.
        // bounded(1, 40) draws from 1 to 39.
        QRandomGenerator random(7);
        QList<ConversationPtr> chats;
        const auto addChat = [&chats] {
            const auto chat = Conversation::findOrCreateGroupBy(QString::number(chats.size()), u"G"_qs);
            chats.append(chat);
        };
        // A post older than the chat's newest message leaves its lastUpdateTime unchanged, so some
        // steps do not reorder anything.
        const auto post
            = [&random](const ConversationPtr& chat) { chat->addOrUpdateMessage(at(random.bounded(1, 40))); };
        for (int i = 0; i < 12; ++i) {
            addChat();
            post(chats.last());
        }
        Conversation::sortByRecent();
        for (int step = 0; step < 300; ++step) {
            // The expected list starts from the current order, so a stable sort keeps chats with
            // equal times in the order the list already had.
            QList<ConversationPtr> expected = Conversation::all();
            // One chat changes per step, and on every seventh step 1 + bounded(3) gives one to
            // three.
            const int changed = 1 + random.bounded(step % 7 == 0 ? 3 : 1);
            for (int i = 0; i < changed; ++i) {
                post(chats.at(random.bounded(static_cast<int>(chats.size()))));
            }
            // Every 50th step adds a chat with two messages and appends it at the end of the
            // expected list, so on a tie it stays behind the chats already listed.
            if (step % 50 == 0) {
                addChat();
                post(chats.last());
                post(chats.last());
                expected.append(chats.last());
            }
            std::stable_sort(expected.begin(), expected.end(), [](const ConversationPtr& a, const ConversationPtr& b) {
                return a->lastUpdateTime > b->lastUpdateTime;
            });
            Conversation::sortByRecent();
            QCOMPARE(Conversation::all(), expected);
        }
    }

    // clearMessageList empties the messages and the global-id lookup, but lastUpdateTime keeps its
    // value of 77.
    void clearMessageListKeepsTheLastUpdateTime()
    {
        const auto conversation = Conversation::findOrCreateContactBy(3, u"A"_qs, std::nullopt);
        conversation->addOrUpdateMessage(at(77, u"x"_qs));
        conversation->clearMessageList();
        QCOMPARE(conversation->messageCount(), 0);
        QCOMPARE(conversation->lastUpdateTime, qint64 { 77 });
        QVERIFY(!conversation->findMessageByGlobalID(u"x"_qs));
    }

    // removeMessage takes a reference and removes by global id, so a different object with id "b"
    // removes the held one. remove takes a pointer and removes only that very object.
    void removalByObjectAndByGlobalId()
    {
        const auto conversation = Conversation::findOrCreateContactBy(3, u"A"_qs, std::nullopt);
        const auto first = at(1, u"a"_qs);
        const auto second = at(2, u"b"_qs);
        conversation->addOrUpdateMessage(first);
        conversation->addOrUpdateMessage(second);
        conversation->removeMessage(*at(5, u"b"_qs)); // another object, same id
        QCOMPARE(conversation->messages(), QList<MessagePtr> { first });
        conversation->remove(at(1, u"a"_qs)); // same id, other object: not held
        QCOMPARE(conversation->messageCount(), 1);
        conversation->remove(first);
        QCOMPARE(conversation->messageCount(), 0);
    }

    // The first row meets every condition. Each of the other six rows breaks exactly one, so each
    // condition is shown to block the notification on its own.
    void notificationOnlyForReceivedUnreadUnmutedClosedLoudMessages_data()
    {
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("turnedOff");
        QTest::addColumn<bool>("notified");
        QTest::newRow("all conditions") << true << false << 1 << false << false << false << true;
        QTest::newRow("own message") << false << false << 1 << false << false << false << false;
        QTest::newRow("muted") << true << true << 1 << false << false << false << false;
        QTest::newRow("nothing unread") << true << false << 0 << false << false << false << false;
        QTest::newRow("silent") << true << false << 1 << true << false << false << false;
        QTest::newRow("open on screen") << true << false << 1 << false << true << false << false;
        QTest::newRow("turned off by the user") << true << false << 1 << false << false << true << false;
    }

    void notificationOnlyForReceivedUnreadUnmutedClosedLoudMessages()
    {
        QFETCH(bool, received);
        QFETCH(bool, muted);
        QFETCH(int, unread);
        QFETCH(bool, silent);
        QFETCH(bool, open);
        QFETCH(bool, turnedOff);
        QFETCH(bool, notified);
        // Turning notifications off is modelled by disabling the notifications object, not by
        // changing the conversation.
        notifications_->setEnabled(!turnedOff);
        const auto conversation = Conversation::findOrCreateContactBy(9, u"Ann"_qs, std::nullopt);
        conversation->isMute = muted;
        conversation->unreadCount = unread;
        if (open) {
            session_->controller->currentConversation = conversation;
        }
        auto message = at(1);
        message->isReceived = received;
        conversation->addOrUpdateMessage(message, silent);
        conversation->addOrUpdateMessage(message, silent); // an update never notifies
        // The notifier records the contact's name, "Ann", as the title.
        QCOMPARE(notifier_.titles, notified ? QStringList { u"Ann"_qs } : QStringList {});
        session_->controller->currentConversation.reset();
    }

    // Only a count of 1 takes the singular. Zero uses the plural.
    void unreadTexts()
    {
        QCOMPARE(getUnreadText(1), u"1 UNREAD MESSAGE"_qs);
        QCOMPARE(getUnreadText(3), u"3 UNREAD MESSAGES"_qs);
        QCOMPARE(getUnreadText(0), u"0 UNREAD MESSAGES"_qs);
    }
};

// Runs the tests under a QCoreApplication, whose event loop processEvents needs to deliver the
// deferred signals.
QTEST_GUILESS_MAIN(TestConversation)
#include "tst_conversation.moc"
