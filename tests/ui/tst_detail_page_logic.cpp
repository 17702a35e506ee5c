/*
 * Exercises DetailPageLogic, the logic behind a conversation's page, against a SessionFixture
 * whose clock moves only when a test advances it, so timers fire at exact points. Tests read what
 * the page sent through session_->sent(). The types() helper drops the contact requests the
 * session makes by itself, and commands are parsed as MessageRequest or ActionFromDesktop to check
 * their fields. The tests cover marking read and removing the unread divider, the recurring type-7
 * packet, when group details are asked for, scroll-driven loading and the scroll-down button,
 * quote jumps, and the menu.
 */
#include "conversation/detail_page_logic.h"
#include "fakes/session_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace vexora;
using namespace vexora::test;
using namespace std::chrono_literals;

namespace {

// The types of what the page sent, without the roster requests that the session makes on its
// own while the link is up.
QList<quint8> types(const QList<SessionFixture::Sent>& sent)
{
    QList<quint8> result;
    for (const auto& packet : sent) {
        // ContactRequest packets are dropped wherever they fall, so the remaining types keep their
        // send order.
        if (packet.type != static_cast<quint8>(packet::Outgoing::ContactRequest)) {
            result.append(packet.type);
        }
    }
    return result;
}

int groupDetailRequests(const QList<SessionFixture::Sent>& sent)
{
    // Counts ActionFromDesktop packets whose action is 1, which is the count the group-detail rows
    // expect for a details request.
    return static_cast<int>(std::count_if(sent.begin(), sent.end(), [](const SessionFixture::Sent& packet) {
        return packet.type == static_cast<quint8>(packet::Outgoing::ActionFromDesktop)
            && SessionFixture::parse<ActionFromDesktop>(packet.command).action() == 1;
    }));
}

// Names the user step that precedes the check in groupDetailsAreAskedForOnlyWhenMissing: opening
// alone, the info menu entry, or tapping the header avatar.
enum class Trigger { Open, InfoMenu, Avatar };

MessagePtr message(qint64 time, const QString& uuid = {})
{
    // isReceived makes itemKind classify the result as Received. The uuid lets moveToMessage find
    // the message by quote.
    auto m = Message::create(u"m"_qs, time);
    m->setUuid(uuid);
    m->isReceived = true;
    return m;
}

} // namespace

// Both types are used as data-table columns, so QTest needs them registered as metatypes.
Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(vexora::DetailPageLogic::MenuEntry)

class TestDetailPageLogic : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;

    // Builds contact 42 with five messages at 1000 to 5000 ms, with uuids u1 to u5, and makes it
    // the controller's current conversation. With unread above zero it also adds a status row for
    // the unread divider, so messageCount becomes 6 instead of 5.
    ConversationPtr openContact(int unread)
    {
        auto conversation = Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
        for (qint64 t = 1; t <= 5; ++t) {
            conversation->addOrUpdateMessage(message(t * 1000, QStringLiteral("u%1").arg(t)));
        }
        conversation->unreadCount = unread;
        if (unread > 0) {
            // This divider row is the one openingWithUnread expects to disappear 5 s after
            // opening.
            conversation->addOrUpdateMessageUnreadCount(
                Message::createStatusMessage(conversation->uid, getUnreadText(unread), 0), *conversation);
        }
        session_->controller->currentConversation = conversation;
        return conversation;
    }

private slots:
    void init()
    {
        session_ = std::make_unique<SessionFixture>();
        session_->activateUnsealed();
        session_->link().published.clear();
    }
    void cleanup() { session_.reset(); }

    void openingWithUnreadMarksReadAndRemovesTheDividerLater()
    {
        auto conversation = openContact(3);
        DetailPageLogic page(conversation, *session_->controller);
        page.open();
        // Opening with unread sends a MessageRequest (type 5) first, then the type-8 packet that
        // buildingAnItem ties to marking read.
        QCOMPARE(types(session_->sent()), (QList<quint8> { 5, 8 }));
        const auto request = SessionFixture::parse<MessageRequest>(session_->sent()[0].command);
        // from is the fixture's current time and no till is set. The scroll load below uses the
        // oldest message's time as from instead.
        QCOMPARE(request.from(), session_->clock.nowMs());
        QVERIFY(!request.has_till());
        QCOMPARE(conversation->messageCount(), 6);
        // At 4999 ms the divider is still present. The 5000th ms removes it, taking the count from
        // 6 to 5 and unread to 0.
        session_->clock.advance(4999ms);
        QCOMPARE(conversation->messageCount(), 6);
        session_->clock.advance(1ms);
        QCOMPARE(conversation->messageCount(), 5);
        QCOMPARE(conversation->unreadCount, 0);
        session_->clock.advance(25s);
        // 4999 + 1 + 25000 ms adds up to exactly 30 s.
        QCOMPARE(types(session_->sent()), (QList<quint8> { 5, 8, 7 })); // integrity after 30 s
    }

    // A group's details are asked for when its page opens without unread messages, or when its
    // panel is shown, by the menu or the header's avatar; never when they are known, nor for a
    // contact.
    void groupDetailsAreAskedForOnlyWhenMissing_data()
    {
        QTest::addColumn<Trigger>("trigger");
        QTest::addColumn<bool>("group");
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("detailsKnown");
        QTest::addColumn<int>("requests");
        QTest::newRow("opened, missing") << Trigger::Open << true << 0 << false << 1;
        QTest::newRow("opened, known") << Trigger::Open << true << 0 << true << 0;
        // With unread messages, opening alone does not ask, even when details are missing.
        QTest::newRow("opened with unread, missing") << Trigger::Open << true << 2 << false << 0;
        QTest::newRow("info menu, missing") << Trigger::InfoMenu << true << 2 << false << 1;
        QTest::newRow("info menu, known") << Trigger::InfoMenu << true << 2 << true << 0;
        QTest::newRow("avatar, missing") << Trigger::Avatar << true << 1 << false << 1;
        QTest::newRow("avatar, known") << Trigger::Avatar << true << 1 << true << 0;
        // A contact's avatar shows its panel but never asks for group details.
        QTest::newRow("avatar of a contact") << Trigger::Avatar << false << 1 << false << 0;
    }

    void groupDetailsAreAskedForOnlyWhenMissing()
    {
        QFETCH(Trigger, trigger);
        QFETCH(bool, group);
        QFETCH(int, unread);
        QFETCH(bool, detailsKnown);
        QFETCH(int, requests);
        auto conversation = group ? Conversation::findOrCreateGroupBy(u"g1"_qs, u"Team"_qs) : openContact(0);
        conversation->unreadCount = unread;
        if (detailsKnown) {
            // Any GroupDetail value, even a default-constructed one, counts as known.
            conversation->groupDetail = GroupDetail {};
        }
        session_->controller->currentConversation = conversation;
        DetailPageLogic page(conversation, *session_->controller);
        page.open();
        if (trigger == Trigger::InfoMenu) {
            // Contacts use their own info entry; a group uses GroupInfo.
            page.menuSelected(group ? DetailPageLogic::GroupInfo : DetailPageLogic::ContactInfo);
        } else if (trigger == Trigger::Avatar) {
            page.avatarTapped();
        }
        // Only plain opening leaves the panel hidden; both the menu and the avatar show it.
        QCOMPARE(page.isInfoPanelShown(), trigger != Trigger::Open);
        QCOMPARE(groupDetailRequests(session_->sent()), requests);
    }

    void theIntegrityCheckStopsWithThePage()
    {
        auto conversation = openContact(0);
        {
            DetailPageLogic page(conversation, *session_->controller);
            page.open();
            session_->clock.advance(60s);
        }
        session_->clock.advance(60s);
        // The type-5 request plus two integrity checks were sent in the page's 60 s. The next 60 s
        // after its scope ends add nothing, so the timer stops when the page is destroyed.
        QCOMPARE(types(session_->sent()), (QList<quint8> { 5, 7, 7 }));
    }

    void itemKindsByMessage()
    {
        auto status = Message::create(u"s"_qs, 1);
        status->isStatus = true;
        // A status message with the default type is Status. Type -14 makes it Hidden, and type 500
        // makes it the UnreadRow.
        QCOMPARE(DetailPageLogic::itemKind(*status), DetailPageLogic::ItemKind::Status);
        status->type = -14;
        QCOMPARE(DetailPageLogic::itemKind(*status), DetailPageLogic::ItemKind::Hidden);
        status->type = 500;
        QCOMPARE(DetailPageLogic::itemKind(*status), DetailPageLogic::ItemKind::UnreadRow);
        QCOMPARE(DetailPageLogic::itemKind(*message(1)), DetailPageLogic::ItemKind::Received);
        // A message not marked received is Sent.
        QCOMPARE(DetailPageLogic::itemKind(*Message::create(u"x"_qs, 1)), DetailPageLogic::ItemKind::Sent);
    }

    void buildingAnItemMarksAnUnreadConversationRead()
    {
        auto conversation = openContact(0);
        DetailPageLogic page(conversation, *session_->controller);
        // Unread is set after construction, so the page can only notice it when items are built.
        conversation->unreadCount = 2;
        page.buildItem(0);
        page.buildItem(1);
        // Building two items still sends the type-8 packet only once, and unread drops to 0.
        QCOMPARE(types(session_->sent()), QList<quint8> { 8 });
        QCOMPARE(conversation->unreadCount, 0);
    }

    void scrollingToTheOldestEndLoadsOnceUntilTheAnswer()
    {
        auto conversation = openContact(0);
        DetailPageLogic page(conversation, *session_->controller);
        QSignalSpy changes(conversation.get(), &Conversation::stream);
        // An offset equal to the end position starts a load.
        page.onScroll(100, 100);
        QVERIFY(page.isLoading());
        // A second arrival at the end while a load is pending sends nothing.
        page.onScroll(130, 130);
        QCOMPARE(types(session_->sent()), QList<quint8> { 5 });
        QCOMPARE(SessionFixture::parse<MessageRequest>(session_->sent()[0].command).from(), 1000); // the oldest
        QCoreApplication::processEvents();
        // Once the event loop runs, the load shows up on the conversation's stream with the value
        // 1.
        QCOMPARE(changes.first().first().toInt(), 1);
        QVERIFY(page.isLoading());
        // Only the conversation's next change ends loading. After it, reaching the end again sends
        // a second request.
        conversation->notifyConversationChanged(); // the phone's answer
        QCoreApplication::processEvents();
        QVERIFY(!page.isLoading());
        page.onScroll(160, 160);
        QCOMPARE(types(session_->sent()), (QList<quint8> { 5, 5 }));
    }

    // The view stops at the oldest end; a last move shorter than a step still gets there.
    void aShortLastMoveToTheOldestEndLoads()
    {
        auto conversation = openContact(0);
        DetailPageLogic page(conversation, *session_->controller);
        // Steps of 40 px toward the end at 145 load nothing while they stay short of the end.
        page.onScroll(40, 145);
        page.onScroll(80, 145);
        page.onScroll(120, 145);
        QVERIFY(!page.isLoading());
        page.onScroll(135, 145);
        QVERIFY(!page.isLoading()); // 15 px: neither a step nor the end
        page.onScroll(145, 145);
        // Landing exactly on 145 loads, even though the last move was only 10 px.
        QVERIFY(page.isLoading());
        QCOMPARE(types(session_->sent()), QList<quint8> { 5 });
        page.onScroll(145, 145); // standing at the end asks nothing more
        QCOMPARE(types(session_->sent()), QList<quint8> { 5 });
    }

    void scrollDownButtonFollowsTheRecordedOffset()
    {
        auto conversation = openContact(0);
        DetailPageLogic page(conversation, *session_->controller);
        // The recorded offset changes only on a move of at least 20 px from the last recorded
        // value. So 0→11 and 25→8 (17 px) are ignored, while 0→25 and 25→4 (21 px) are kept.
        page.onScroll(11, 1000);
        QVERIFY(page.isScrollDownShown());
        QCOMPARE(page.lastScrollOffset(), 0.0); // below 20: not recorded
        page.onScroll(25, 1000);
        QCOMPARE(page.lastScrollOffset(), 25.0);
        page.onScroll(8, 1000); // 17 back: not recorded, so the button stays
        QVERIFY(page.isScrollDownShown());
        page.onScroll(4, 1000);
        QCOMPARE(page.lastScrollOffset(), 4.0);
        // The button follows the recorded offset rather than the latest scroll: at 8 it stayed
        // because 25 was still recorded, and at 4 it hides.
        QVERIFY(!page.isScrollDownShown());
    }

    void quotesJumpAndHighlightOrLoad()
    {
        auto conversation = openContact(0);
        DetailPageLogic page(conversation, *session_->controller);
        QSignalSpy jumps(&page, &DetailPageLogic::jumpRequested);
        // Rows run newest first, so u5 is row 0 and u2 is row 3. The jump carries 0.4 as its
        // second argument.
        page.moveToMessage(*message(0, u"u2"_qs));
        QCOMPARE(jumps.count(), 1);
        QCOMPARE(jumps.first().at(0).toInt(), 3);
        QCOMPARE(jumps.first().at(1).toDouble(), 0.4);
        QCOMPARE(page.highlightedIndex(), 3);
        QVERIFY(page.isScrollDownShown());
        // The highlight lasts exactly 1000 ms.
        session_->clock.advance(999ms);
        QCOMPARE(page.highlightedIndex(), 3);
        session_->clock.advance(1ms);
        QCOMPARE(page.highlightedIndex(), -1);

        // An unknown uuid emits no jump. Instead, a MessageRequest is sent with till set to that
        // uuid.
        page.moveToMessage(*message(0, u"older"_qs));
        QCOMPARE(jumps.count(), 1);
        QCOMPARE(
            SessionFixture::parse<MessageRequest>(session_->sent().constLast().command).till(), std::string("older"));
    }

    void menuEntries_data()
    {
        using Entry = DetailPageLogic::MenuEntry;
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QList<Entry>>("entries");
        // Each entry pairs a label with the id that menuSelected takes: 1 for group info, 2 for
        // clear, 3 for the mute toggle and 4 for contact info.
        QTest::newRow("contact") << false << false
                                 << QList<Entry> { { u"Contact Info"_qs, 4 }, { u"Clear Messages"_qs, 2 },
                                        { u"Mute Chat"_qs, 3 } };
        QTest::newRow("group") << true << false
                               << QList<Entry> { { u"Group Info"_qs, 1 }, { u"Clear Messages"_qs, 2 },
                                      { u"Mute Chat"_qs, 3 } };
        // Muting changes only the third label; its id stays 3.
        QTest::newRow("muted group") << true << true
                                     << QList<Entry> { { u"Group Info"_qs, 1 }, { u"Clear Messages"_qs, 2 },
                                            { u"UnMute Chat"_qs, 3 } };
    }

    void menuEntries()
    {
        QFETCH(bool, group);
        QFETCH(bool, muted);
        auto conversation = group ? Conversation::findOrCreateGroupBy(u"g1"_qs, u"Team"_qs) : openContact(0);
        conversation->isMute = muted;
        QTEST(DetailPageLogic(conversation, *session_->controller).menuEntries(), "entries");
    }

    void menuActions()
    {
        auto group = Conversation::findOrCreateGroupBy(u"g1"_qs, u"Team"_qs);
        DetailPageLogic page(group, *session_->controller);
        QSignalSpy confirm(&page, &DetailPageLogic::clearConfirmationRequested);
        // Clear asks for confirmation first, and a refusal sends nothing.
        page.menuSelected(2);
        QCOMPARE(confirm.count(), 1);
        page.confirmClear(false);
        QVERIFY(session_->sent().isEmpty());
        page.confirmClear(true);
        page.menuSelected(3);
        // The confirmed clear sent action 5, and the mute entry then sent action 6.
        QCOMPARE(SessionFixture::parse<ActionFromDesktop>(session_->sent()[0].command).action(), 5u);
        QCOMPARE(SessionFixture::parse<ActionFromDesktop>(session_->sent()[1].command).action(), 6u);
        page.menuSelected(1);
        QVERIFY(page.isInfoPanelShown());
        page.closeInfoPanel();
        QVERIFY(!page.isInfoPanelShown());
    }
};

QTEST_GUILESS_MAIN(TestDetailPageLogic)
#include "tst_detail_page_logic.moc"
