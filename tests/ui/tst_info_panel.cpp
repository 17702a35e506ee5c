/*
 * Tests the info panel controller and the display rules it formats with: the server line, the
 * participant count, the two lines per participant and the parsing of participant pins. Each test
 * gets a fresh session fixture and router from init, plus the group "g1" named "Team" opened in
 * that router; cleanup drops them again. A group's participants arrive only when the fixture
 * receives a Group message, which deliverDetails sends before letting pending events run. The
 * openParticipant tests then check which conversation becomes current and how the router's stack
 * changes.
 */
#include "conversation/info_panel_controller.h"
#include "fakes/log_capture.h"
#include "fakes/session_fixture.h"
#include "rules/info_panel_rules.h"
#include "shell/router.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace vexora;
using namespace vexora::test;

namespace {

// Looks the role up by its QML role name, so tests read the same roles a view would; an unknown
// name yields role 0, the display role.
QVariant role(const QAbstractItemModel& model, int row, const QByteArray& name)
{
    return model.data(model.index(row, 0), model.roleNames().key(name));
}

::Group groupDetails(const QString& groupId)
{
    ::Group details;
    details.set_groupid(groupId.toStdString());
    // Participants are appended in call order, which fixes their rows: 0 is a roster admin with a
    // numeric pin, 1 is a stranger outside the roster, and 2 is in the roster but has the pin "4
    // 2", which does not parse because blanks are refused.
    const auto add = [&details](const char* name, const char* pin, bool inRoster, bool isAdmin) {
        ::GroupParticipant* participant = details.add_groupparticipant();
        participant->set_name(name);
        participant->set_vxpin(pin);
        participant->set_inroster(inRoster);
        participant->set_isadmin(isAdmin);
    };
    add("Ann", "42", true, true);
    add("Stranger", "77", false, false);
    add("Odd", "4 2", true, false);
    return details;
}

} // namespace

class TestInfoPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;
    // Reset after the conversation pointer but before the session, in the reverse of the order
    // init creates them.
    std::unique_ptr<Router> router_;
    ConversationPtr team_;

    // The group's panel once the phone has answered the details request.
    void deliverDetails()
    {
        // Processing events lets any queued handling of the answer finish before the test reads
        // the panel.
        session_->receive(6, groupDetails(team_->uid));
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        session_ = std::make_unique<SessionFixture>();
        session_->activateUnsealed();
        router_ = std::make_unique<Router>();
        // The group's uid is "g1", and openParticipant expects that uid as the current
        // conversation whenever opening a participant is refused.
        team_ = Conversation::findOrCreateGroupBy(u"g1"_qs, u"Team"_qs);
        router_->openConversation(team_);
    }
    void cleanup()
    {
        // Released in the reverse of their creation order, so the router and the conversation go
        // before the session fixture.
        team_.reset();
        router_.reset();
        session_.reset();
    }

    void serverLine_data()
    {
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("orgName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << u"srv"_qs << u"Acme"_qs << u"srv | Acme"_qs;
        QTest::newRow("no organisation") << u"srv"_qs << QString() << u"srv"_qs;
        // A blank organisation is not trimmed, so the separator and the space both stay ("srv |
        // "); only the null organisation in the row above drops the separator.
        QTest::newRow("blank organisation is shown") << u"srv"_qs << u" "_qs << u"srv |  "_qs;
    }
    void serverLine()
    {
        QFETCH(QString, serverName);
        QFETCH(QString, orgName);
        QFETCH(QString, expected);
        QCOMPARE(display::serverLine(serverName, orgName), expected);
    }

    void participantCountText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << 0 << u"0 participants"_qs;
        // The text never switches to a singular: a count of 1 still gives "1 participants".
        QTest::newRow("one, no singular") << 1 << u"1 participants"_qs;
        QTest::newRow("many") << 12 << u"12 participants"_qs;
    }
    void participantCountText()
    {
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(display::participantCountText(count), expected);
    }

    void participantLines_data()
    {
        QTest::addColumn<bool>("inRoster");
        QTest::addColumn<std::optional<QString>>("pin");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("contact") << true << std::optional<QString>(u"42"_qs) << u"Ann"_qs << u"42"_qs;
        // A roster contact shows the name, then the pin. A stranger swaps them, showing the pin
        // first and the name prefixed with "~" second; with no pin, the first line is empty.
        QTest::newRow("stranger") << false << std::optional<QString>(u"42"_qs) << u"42"_qs << u"~Ann"_qs;
        QTest::newRow("stranger without pin") << false << std::optional<QString>() << QString() << u"~Ann"_qs;
    }
    void participantLines()
    {
        QFETCH(bool, inRoster);
        QFETCH(std::optional<QString>, pin);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const vexora::GroupParticipant participant { u"Ann"_qs, pin, inRoster, std::nullopt, false };
        QCOMPARE(display::participantLines(participant), (display::ParticipantLines { first, second }));
    }

    void parseParticipantPin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("digits") << u"42"_qs << std::optional<qint64>(42);
        QTest::newRow("leading zeros") << u"0042"_qs << std::optional<qint64>(42);
        // INT64_MAX is the largest value accepted; the next row, one higher, overflows and gives
        // no value instead of wrapping.
        QTest::newRow("largest") << u"9223372036854775807"_qs << std::optional<qint64>(INT64_MAX);
        QTest::newRow("too large") << u"9223372036854775808"_qs << std::optional<qint64>();
        QTest::newRow("empty") << QString() << std::optional<qint64>();
        QTest::newRow("blank around") << u" 42 "_qs << std::optional<qint64>();
        QTest::newRow("sign") << u"+42"_qs << std::optional<qint64>();
        QTest::newRow("negative") << u"-42"_qs << std::optional<qint64>();
        QTest::newRow("hexadecimal") << u"0x2A"_qs << std::optional<qint64>();
        QTest::newRow("letters after") << u"42a"_qs << std::optional<qint64>();
        QTest::newRow("other script digits") << u"\u0664\u0662"_qs << std::optional<qint64>();
    }
    void parseParticipantPin()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(display::parseParticipantPin(text), expected);
    }

    void contactPanelTexts()
    {
        // The contact is created from the number 42, which pinText later gives back as "42".
        auto ann = Conversation::findOrCreateContactBy(42, u"Ann"_qs, u"https:/pics/ann.png"_qs);
        ann->serverName = u"srv"_qs;
        ann->orgName = u"Acme"_qs;
        InfoPanelController panel;
        panel.setUid(ann->uid);
        QCOMPARE(panel.name(), u"Ann"_qs);
        QVERIFY(!panel.isGroup());
        QCOMPARE(panel.profileUrl(), u"https:/pics/ann.png"_qs);
        // The pin is shown as plain decimal, without the ten-digit zero padding the contact's uid
        // "0000000042" carries.
        QCOMPARE(panel.pinText(), u"42"_qs);
        QCOMPARE(panel.serverLine(), u"srv | Acme"_qs);

        // Nothing is kept: the panel reads the conversation as it is now.
        ann->orgName.clear();
        QCOMPARE(panel.serverLine(), u"srv"_qs);
    }

    void unknownConversationShowsNothing()
    {
        InfoPanelController panel;
        // A uid with no conversation behind it leaves every text empty and the participant model
        // empty rather than failing.
        panel.setUid(u"nobody"_qs);
        QCOMPARE(panel.name(), QString());
        QCOMPARE(panel.pinText(), QString());
        QVERIFY(!panel.detailsLoaded());
        QCOMPARE(panel.participants()->count(), 0);
    }

    void groupPanelWaitsForTheDetails()
    {
        InfoPanelController panel;
        // Attached before setUid, so the tester checks the model's signals through the empty
        // state, the first fill and the later replacement.
        QAbstractItemModelTester tester(panel.participants(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        panel.setUid(team_->uid);
        QVERIFY(panel.isGroup());
        QVERIFY(!panel.detailsLoaded());
        // Until the details arrive, the count text is empty rather than "0 participants".
        QCOMPARE(panel.countText(), QString());
        QCOMPARE(panel.participants()->count(), 0);
        QSignalSpy changed(&panel, &InfoPanelController::changed);

        deliverDetails();

        // Only requires at least one change signal, so the exact number of notifications is left
        // open.
        QVERIFY(changed.count() >= 1);
        QVERIFY(panel.detailsLoaded());
        QCOMPARE(panel.countText(), u"3 participants"_qs);
        const auto& rows = *panel.participants();
        QCOMPARE(rows.count(), 3);
        QCOMPARE(role(rows, 0, "name").toString(), u"Ann"_qs);
        QCOMPARE(role(rows, 0, "firstLine").toString(), u"Ann"_qs);
        QCOMPARE(role(rows, 0, "secondLine").toString(), u"42"_qs);
        QCOMPARE(role(rows, 0, "isAdmin").toBool(), true);
        // Clickable follows roster membership: Ann is in the roster, while the stranger in row 1
        // is not.
        QCOMPARE(role(rows, 0, "clickable").toBool(), true);
        QCOMPARE(role(rows, 1, "firstLine").toString(), u"77"_qs);
        QCOMPARE(role(rows, 1, "secondLine").toString(), u"~Stranger"_qs);
        QCOMPARE(role(rows, 1, "isAdmin").toBool(), false);
        QCOMPARE(role(rows, 1, "clickable").toBool(), false);

        // A later answer replaces the list.
        ::Group fewer;
        fewer.set_groupid(team_->uid.toStdString());
        // This participant has only a name, so all its other fields keep their defaults.
        fewer.add_groupparticipant()->set_name("Bob");
        session_->receive(6, fewer);
        QCoreApplication::processEvents();
        // The new answer replaces the three rows rather than adding to them; rows refers to the
        // live model, so it sees Bob in row 0.
        QCOMPARE(panel.countText(), u"1 participants"_qs);
        QCOMPARE(role(rows, 0, "name").toString(), u"Bob"_qs);
    }

    void openParticipant_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("openedUid");
        QTest::addColumn<QString>("logLine");
        // Only row 0 (Ann, in the roster, pin 42) opens a chat, under the uid "0000000042". The
        // stranger, the unparseable pin and both rows outside 0..2 leave "g1" current; only the
        // unparseable pin writes a log line.
        QTest::newRow("roster contact") << 0 << u"0000000042"_qs << QString();
        QTest::newRow("stranger") << 1 << u"g1"_qs << QString();
        QTest::newRow("pin not a number")
            << 2 << u"g1"_qs << u"Cannot open a chat with a participant whose pin is not a number"_qs;
        QTest::newRow("no such row") << 3 << u"g1"_qs << QString();
        QTest::newRow("negative row") << -1 << u"g1"_qs << QString();
    }
    void openParticipant()
    {
        QFETCH(int, row);
        QFETCH(QString, openedUid);
        QFETCH(QString, logLine);
        InfoPanelController panel;
        panel.setUid(team_->uid);
        panel.setRouter(router_.get());
        deliverDetails();
        // The contact page makes the stack deeper than the conversation alone, so the test can see
        // that a successful open leaves exactly one conversation pane while a refused open leaves
        // the depth unchanged.
        router_->pushNamed(u"/ContactPage"_qs);
        const int routesBefore = router_->depth();
        LogCapture log;

        panel.openParticipant(row);

        QCOMPARE(session_->controller->currentConversation->uid, openedUid);
        if (openedUid == team_->uid) {
            // Nothing at all: the routes stay, and no chat was created.
            QCOMPARE(router_->depth(), routesBefore);
            // A refused open must also create no contact conversation for pin 42 as a side effect.
            QVERIFY(!Conversation::findByUID(u"0000000042"_qs));
        } else {
            QCOMPARE(router_->depth(), 1);
            QCOMPARE(router_->paneKind(), u"conversation"_qs);
            QCOMPARE(router_->paneUid(), openedUid);
            QCOMPARE(router_->paneTitle(), u"Ann"_qs);
        }
        // An empty expected line means no log line at all; otherwise the line must appear exactly
        // once.
        QCOMPARE(log.count(logLine), logLine.isEmpty() ? 0 : 1);
    }

    void openingReusesTheContactsChat()
    {
        // The contact's chat exists before the panel opens it, with one message and three unread.
        auto ann = Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
        ann->addOrUpdateMessage(Message::create(u"hello"_qs, 1000));
        ann->unreadCount = 3;
        InfoPanelController panel;
        panel.setUid(team_->uid);
        panel.setRouter(router_.get());
        deliverDetails();

        panel.openParticipant(0);

        // The very same conversation object is made current, its message count and unread count
        // untouched.
        QCOMPARE(session_->controller->currentConversation, ann);
        QCOMPARE(ann->messageCount(), 1);
        QCOMPARE(ann->unreadCount, 3);
    }
};

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestInfoPanel)
#include "tst_info_panel.moc"
