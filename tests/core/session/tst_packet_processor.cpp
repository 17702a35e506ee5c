/*
 * Feeds decoded commands to the session controller through SessionFixture and checks the resulting
 * contacts, conversations, message order and notifications. Each test gets a fresh unsealed
 * session in init, with MessageNotifications attached to its controller and the shared
 * RecordingNotifier's titles cleared. Commands arrive as session_->receive(type, message): 2 is a
 * roster, 4 initial data, 1 and 7 new messages, 5 integrity data, 3 a message list and 6 group
 * details. Conversations are looked up through static Conversation calls. A contact's UID is its
 * pin padded to ten digits, so pin 42 becomes 0000000042.
 */
#include "fakes/log_capture.h"
#include "fakes/recording_notifier.h"
#include "fakes/session_fixture.h"
#include "shell/message_notifications.h"

#include <QTest>

using namespace vexora;
using namespace vexora::test;

namespace {

// A received text message whose text is derived from its global id; for example, "a1" gives "text
// a1".
RichMessage rich(const char* globalID, quint64 creationTime, bool received = true)
{
    RichMessage message;
    message.set_globalid(globalID);
    message.set_creationtime(creationTime);
    message.set_text(std::string("text ") + globalID);
    message.set_isreceived(received);
    return message;
}

// Global ids in the conversation's stored order; an unread marker shows up under the
// conversation's own UID.
QStringList ids(const Conversation& conversation)
{
    QStringList result;
    for (const auto& message : conversation.messages()) {
        result.append(message->globalID());
    }
    return result;
}

// Ann has a conversation with one unread message out of two, Bob has no conversation, and the
// group g1 is muted; several tests start from this roster.
ContactsList roster()
{
    ContactsList list;
    ::Contact* ann = list.add_contacts();
    ann->set_vxpin(42);
    ann->set_name("Ann");
    ann->set_hasconversation(true);
    ann->set_unreadcount(1);
    ann->set_servername("srv");
    ann->set_orgname("org");
    *ann->add_richmessages() = rich("a1", 100);
    *ann->add_richmessages() = rich("a2", 200);
    ::Contact* bob = list.add_contacts();
    bob->set_vxpin(7);
    bob->set_name("Bob");
    bob->set_profileurl("https://p/bob");
    ::Group* team = list.add_groups();
    team->set_groupid("g1");
    team->set_name("Team");
    team->set_ismute(true);
    return list;
}

} // namespace

class TestPacketProcessor : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;
    RecordingNotifier notifier_;
    std::unique_ptr<MessageNotifications> notifications_;

private slots:
    void init()
    {
        session_ = std::make_unique<SessionFixture>();
        session_->activateUnsealed();
        // notifier_ outlives each test, so titles left from an earlier test are cleared here.
        notifier_.titles.clear();
        notifications_ = std::make_unique<MessageNotifications>(notifier_, *session_->controller);
    }
    void cleanup()
    {
        // The notifications were given a reference to the session's controller, so they are
        // dropped before the session.
        notifications_.reset();
        session_.reset();
    }

    void rosterFillsContactsAndConversations()
    {
        session_->receive(2, roster());
        const auto& contacts = session_->controller->contacts;
        QCOMPARE(contacts.size(), 2);
        QCOMPARE(contacts[1].profileUrl, std::optional<QString>(u"https://p/bob"_qs));
        QVERIFY(!Conversation::findByUID(u"0000000007"_qs)); // no conversation for Bob
        const auto ann = Conversation::findByUID(u"0000000042"_qs);
        QVERIFY(ann);
        QCOMPARE(ann->serverName, u"srv"_qs);
        QCOMPARE(ann->orgName, u"org"_qs);
        // Newest first, with the marker below the one unread message: a2 (200) sits above it and
        // a1 (100) below.
        QCOMPARE(ids(*ann), (QStringList { u"a2"_qs, u"0000000042"_qs, u"a1"_qs }));
        QCOMPARE(ann->messageAt(1)->text(), u"1 UNREAD MESSAGE"_qs);
        const auto team = Conversation::findByUID(u"g1"_qs);
        QVERIFY(team && team->isGroup && team->isMute);
        QCOMPARE(Conversation::all(), (QList<ConversationPtr> { ann, team })); // sorted by recency

        session_->receive(2, roster()); // the same roster again changes nothing
        QCOMPARE(ids(*ann), (QStringList { u"a2"_qs, u"0000000042"_qs, u"a1"_qs }));
        // Searching for "a" still finds two conversations, so the repeated roster created no
        // duplicates.
        QCOMPARE(Conversation::findConversation(u"a"_qs).size(), 2);

        // An empty roster clears the contact list but leaves the existing conversations in place.
        session_->receive(2, ContactsList {});
        QVERIFY(session_->controller->contacts.isEmpty());
        QCOMPARE(Conversation::all().size(), 2);
    }

    void initialDataLoadsCarriersContactsFirst()
    {
        InitialDataRespose initial;
        ::Group* group = initial.add_groups();
        group->set_groupid("g1");
        group->set_name("Team");
        group->set_unreadcount(2);
        *group->add_richmessages() = rich("g-old", 10);
        *group->add_richmessages() = rich("g-new", 20);
        *group->add_richmessages() = rich("g-newest", 30);
        ::Contact* contact = initial.add_contacts();
        contact->set_vxpin(5);
        contact->set_name("Eve");
        contact->set_ismute(true);
        *contact->add_richmessages() = rich("e1", 5);
        *contact->add_richmessages() = rich("e2", 50);
        LogCapture log;
        // Type 4 logs its arrival together with the type number.
        session_->receive(4, initial);
        QVERIFY(log.contains(u"InitialData received 4"_qs));

        const auto team = Conversation::findByUID(u"g1"_qs);
        // An unread count of 2 puts the marker below the two newest of the three group messages.
        QCOMPARE(ids(*team), (QStringList { u"g-newest"_qs, u"g-new"_qs, u"g1"_qs, u"g-old"_qs }));
        QVERIFY(team->messageAt(0)->isGroupMessage);
        const auto eve = Conversation::findByUID(u"0000000005"_qs);
        QVERIFY(eve->isMute);
        QCOMPARE(Conversation::all().first(), eve); // 50 is the most recent
        // Loading initial data raises no notification.
        QVERIFY(notifier_.titles.isEmpty());
    }

    void newMessageForAnUnknownGroupCreatesIt()
    {
        NewMessage command;
        command.set_conversationid("g9");
        command.set_isgroupmessage(true);
        command.mutable_group()->set_name("Nine");
        command.set_unreadcount(1);
        *command.mutable_richmessage() = rich("m1", 10);
        // No conversation g9 exists yet, so the command's group name and unread count create it,
        // and one notification titled with that name is raised.
        session_->receive(1, command);
        const auto group = Conversation::findByUID(u"g9"_qs);
        QVERIFY(group && group->isGroup);
        QCOMPARE(group->name, u"Nine"_qs);
        QCOMPARE(group->unreadCount, 1);
        QCOMPARE(notifier_.titles, QStringList { u"Nine"_qs });
        // With one unread message, the marker follows m1.
        QCOMPARE(ids(*group), (QStringList { u"m1"_qs, u"g9"_qs }));
    }

    void newMessageTypesOneAndSevenBehaveAlike_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("line");
        QTest::newRow("new message") << 1 << u"New Message Received"_qs;
        QTest::newRow("message info") << 7 << u"Message info Received"_qs;
    }

    void newMessageTypesOneAndSevenBehaveAlike()
    {
        QFETCH(int, type);
        QFETCH(QString, line);
        NewMessage command;
        command.mutable_contact()->set_vxpin(42);
        command.mutable_contact()->set_name("Ann");
        command.set_conversationid("0000000042");
        *command.mutable_richmessage() = rich("m1", 10);
        LogCapture log;
        // Types 1 and 7 differ only in the logged line; no unread count is set, so no marker is
        // added.
        session_->receive(static_cast<quint8>(type), command);
        QVERIFY(log.contains(line));
        QCOMPARE(ids(*Conversation::findByUID(u"0000000042"_qs)), QStringList { u"m1"_qs });
    }

    void removedStatusTakesTheMessageAwayAndResorts()
    {
        session_->receive(2, roster());
        const auto team = Conversation::findByUID(u"g1"_qs);
        NewMessage newer;
        newer.set_conversationid("g1");
        *newer.mutable_richmessage() = rich("t1", 900);
        // At 900 the group's new message is newer than Ann's 200, so the group moves to the front.
        session_->receive(1, newer);
        QCOMPARE(Conversation::all().first(), team);

        NewMessage removal;
        removal.set_conversationid("0000000042");
        removal.set_unreadcount(0);
        *removal.mutable_richmessage() = rich("a2", 200);
        // Status -2 on a known global id removes that message rather than adding it.
        removal.mutable_richmessage()->set_status(-2);
        session_->receive(1, removal);
        const auto ann = Conversation::findByUID(u"0000000042"_qs);
        QCOMPARE(ids(*ann), (QStringList { u"0000000042"_qs, u"a1"_qs })); // marker stays
        // The unread count takes the command's value of 0.
        QCOMPARE(ann->unreadCount, 0);
    }

    void integrityAnswers()
    {
        session_->receive(2, roster());
        const auto ann = Conversation::findByUID(u"0000000042"_qs);

        IntegrityData correction;
        correction.set_conversationid("0000000042");
        MessageDigest* deleted = correction.add_messagedigests();
        deleted->set_globalid("a1");
        deleted->set_isdeleted(true);
        MessageDigest* read = correction.add_messagedigests();
        read->set_globalid("a2");
        read->set_status(9);
        correction.add_messagedigests()->set_globalid("unknown");
        *correction.add_richmessages() = rich("a3", 300);
        // a1 is deleted, a2 takes status 9, the unknown digest is ignored and a3 is added newest
        // first; the marker keeps its place.
        session_->receive(5, correction);
        QCOMPARE(ids(*ann), (QStringList { u"a3"_qs, u"a2"_qs, u"0000000042"_qs }));
        QCOMPARE(ann->messageAt(1)->status, 9);

        // The same command with iscleared set empties the conversation entirely, marker included.
        correction.set_iscleared(true);
        session_->receive(5, correction);
        QCOMPARE(ann->messageCount(), 0);

        LogCapture log;
        correction.set_conversationid("nobody");
        // An unknown conversation id produces only these three log lines and nothing else.
        session_->receive(5, correction);
        QCOMPARE(log.lines(),
            (QStringList {
                u"Integrity Data received 5"_qs, u"Integrity conversation id nobody"_qs, u"conversation is null"_qs }));
    }

    void messageListWithContactAndGroupGoesToTheContact()
    {
        MessageList list;
        list.mutable_contact()->set_vxpin(42);
        list.mutable_contact()->set_name("Ann");
        list.mutable_group()->set_groupid("g1");
        *list.add_richmessages() = rich("old", 1);
        // Type 3 carrying both a contact and a group goes to the contact, and the group is not
        // created.
        session_->receive(3, list);
        QVERIFY(Conversation::findByUID(u"0000000042"_qs));
        QVERIFY(!Conversation::findByUID(u"g1"_qs));
    }

    void groupDetailsReplaceParticipantsOfKnownGroupsOnly()
    {
        Group details;
        details.set_groupid("g1");
        details.set_unreadcount(4);
        ::GroupParticipant* admin = details.add_groupparticipant();
        admin->set_name("Ann");
        admin->set_vxpin("42");
        admin->set_isadmin(true);
        admin->set_inroster(true);
        session_->receive(6, details); // unknown group: nothing
        QVERIFY(!Conversation::findByUID(u"g1"_qs));

        session_->receive(2, roster());
        session_->receive(6, details);
        const auto team = Conversation::findByUID(u"g1"_qs);
        QVERIFY(team->groupDetail);
        QCOMPARE(team->groupDetail->groupParticipant.size(), 1);
        // The participant's pin stays the string given, with no padding.
        QCOMPARE(team->groupDetail->groupParticipant[0].vxPin, std::optional<QString>(u"42"_qs));
        QVERIFY(team->groupDetail->groupParticipant[0].isAdmin);
        QCOMPARE(team->unreadCount, 4);
        // The roster muted g1; details that leave the mute flag unset turn it off, and the unread
        // count becomes 4.
        QVERIFY(!team->isMute);
    }

    void sealedPacketsFromThePhoneAreOpened()
    {
        // A separate fixture activated as sealed, since init provides an unsealed one.
        SessionFixture sealed;
        sealed.activateSealed();
        ContactsList list;
        list.add_groups()->set_groupid("sealed");
        const QByteArray plain
            = QByteArrayLiteral("\x06\x01\x02") + QByteArray::fromStdString(list.SerializeAsString());
        // Delivered through onReceive as a raw message, so the controller itself must open the
        // seal before processing the roster.
        sealed.controller->onReceive(MQTTMessage { sealed.sealAsPhone(plain) });
        QVERIFY(Conversation::findByUID(u"sealed"_qs));
    }
};

QTEST_GUILESS_MAIN(TestPacketProcessor)
#include "tst_packet_processor.moc"
