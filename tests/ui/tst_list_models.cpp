/*
 * Tests the conversation and contact list models, the window title, the master page menu and
 * logout. init installs shell services on the fixture's clock and creates three conversations with
 * messages a few seconds apart: Team is oldest, then Ann, then Bob with one message. It also sets
 * a roster of Ann, Bob and Joanna. The models rebuild from Conversation's global list after
 * notifyConversationListChanged, so tests either send posted events or wait with QTRY.
 * TextListModel drives SyncedListModel's row syncing on plain letters, so the move, insert and
 * remove signals can be counted.
 */
#include "fakes/installation.h"
#include "fakes/log_capture.h"
#include "fakes/session_fixture.h"
#include "media/content_checks.h"
#include "models/contact_list_model.h"
#include "models/conversation_list_model.h"
#include "pages/master_page_controller.h"
#include "platform/thumbnail_image_provider.h"
#include "shell/router.h"
#include "shell/shell_services.h"
#include "shell/window_title.h"
#include "transfer/download_register.h"
#include "transfer/transfer_paths.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vexora;
using namespace vexora::test;

namespace {

// The messages get timestamps from, from + 1, and so on, and are named "message 0" upward within
// each call.
void addMessages(const ConversationPtr& conversation, int count, qint64 from)
{
    for (int i = 0; i < count; ++i) {
        auto message = Message::create(u"message %1"_qs.arg(i), from + i);
        message->isReceived = true;
        conversation->addOrUpdateMessage(message);
    }
}

QVariant role(const QAbstractItemModel& model, int row, const QByteArray& name)
{
    return model.data(model.index(row, 0), model.roleNames().key(name));
}

// Gathers the name role of every row in row order.
QStringList names(const QAbstractItemModel& model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row) {
        result.append(role(model, row, "name").toString());
    }
    return result;
}

// The row-following list model over plain texts.
class TextListModel final : public SyncedListModel {
public:
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat list: any valid parent has no child rows.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override
    {
        return index.isValid() && role == Qt::DisplayRole ? QVariant(rows_.at(index.row())) : QVariant();
    }
    void show(const QStringList& rows)
    {
        // The identity key makes each letter its own key, so a repeated letter is a duplicate key,
        // as in the "a key twice" rows.
        syncRows(rows_, rows, [](const QString& row) { return row; });
    }
    [[nodiscard]] const QStringList& rows() const { return rows_; }

private:
    QStringList rows_;
};

// Splits the text into one-letter strings; an empty text gives an empty list.
QStringList letters(const char* text)
{
    QStringList result;
    for (const char* c = text; *c != '\0'; ++c) {
        result.append(QString(QLatin1Char(*c)));
    }
    return result;
}

} // namespace

class TestListModels : public QObject {
    Q_OBJECT

    test::Installation<DownloadRegister> downloads_;
    test::Installation<ContentChecks> contentChecks_;
    std::unique_ptr<SessionFixture> session_;
    std::unique_ptr<Router> router_;

private slots:
    void init()
    {
        session_ = std::make_unique<SessionFixture>();
        ShellServices::install(std::make_unique<ShellServices>(
            session_->clock, [] {}, [](const QUrl&) { return true; }));
        router_ = std::make_unique<Router>();
        const qint64 now = session_->clock.nowMs();
        addMessages(Conversation::findOrCreateGroupBy(u"g1"_qs, u"Team"_qs), 1, now - 3000);
        auto ann = Conversation::findOrCreateContactBy(7, u"Ann"_qs, u"https:/pics/ann.png"_qs);
        addMessages(ann, 2, now - 2000);
        ann->unreadCount = 2;
        ann->isMute = true;
        // One message only: not listed yet.
        addMessages(Conversation::findOrCreateContactBy(8, u"Bob"_qs, std::nullopt), 1, now - 1000);
        // Newest first puts Bob, then Ann, then Team in the global list; the conversation model
        // leaves out one-message Bob, which gives Ann, then Team.
        Conversation::sortByRecent();
        session_->controller->contacts = {
            vexora::Contact { 7, u"Ann"_qs, std::nullopt },
            vexora::Contact { 8, u"Bob"_qs, std::nullopt },
            vexora::Contact { 9, u"Joanna"_qs, u"https://pics/jo.png"_qs },
        };
    }
    void cleanup()
    {
        router_.reset();
        session_.reset();
        // Removes the services installed in init, so no test sees another's instance.
        ShellServices::install(nullptr);
    }

    void conversationRowsCarryTheirDecisions()
    {
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(names(model), QStringList({ u"Ann"_qs, u"Team"_qs }));
        // A contact's uid is its pin zero-padded to ten digits: pin 7 gives "0000000007".
        QCOMPARE(role(model, 0, "uid").toString(), u"0000000007"_qs);
        QCOMPARE(role(model, 0, "initials").toString(), u"A"_qs);
        // A one-word contact name gives one initial ("A"), while the group "Team" gives "TE".
        QCOMPARE(role(model, 1, "initials").toString(), u"TE"_qs);
        QCOMPARE(role(model, 0, "profileUrl").toString(), u"https://pics/ann.png"_qs);
        QCOMPARE(role(model, 0, "subtitleKind").toString(), u"text"_qs);
        QCOMPARE(role(model, 0, "subtitleText").toString(), u"message 1"_qs);
        QCOMPARE(role(model, 0, "tickKind").toString(), QString());
        QCOMPARE(role(model, 0, "isMute").toBool(), true);
        QCOMPARE(role(model, 0, "unreadCount").toInt(), 2);
        QCOMPARE(role(model, 0, "unreadVisible").toBool(), true);
        // Team has no unread messages, so its badge is hidden.
        QCOMPARE(role(model, 1, "unreadVisible").toBool(), false);
        QCOMPARE(role(model, 0, "isSelected").toBool(), false);
        // Minutes ago, on the fixture's clock: a time of day.
        QVERIFY(role(model, 0, "timeText").toString().endsWith(u' '));
        QVERIFY(role(model, 0, "avatarColor").value<QColor>().isValid());
    }

    // Lists change by removals, moves and insertions, never by a reset, with as few signals as
    // the usual changes need.
    void syncedRowsFollowTheList_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("insertions");
        QTest::addColumn<int>("removals");
        QTest::newRow("same") << u"abcd"_qs << u"abcd"_qs << 0 << 0 << 0;
        QTest::newRow("a chat moves to the top") << u"abcdef"_qs << u"eabcdf"_qs << 1 << 0 << 0;
        QTest::newRow("a chat moves down") << u"abcdef"_qs << u"abdecf"_qs << 1 << 0 << 0;
        QTest::newRow("first load") << QString() << u"abcdef"_qs << 0 << 1 << 0;
        QTest::newRow("logout") << u"abcdef"_qs << QString() << 0 << 0 << 1;
        QTest::newRow("a new chat on top") << u"abc"_qs << u"xabc"_qs << 0 << 1 << 0;
        QTest::newRow("search narrows") << u"abcdef"_qs << u"bf"_qs << 0 << 0 << 2;
        QTest::newRow("search widens") << u"bf"_qs << u"abcdef"_qs << 0 << 2 << 0;
        // From abcdef to fxbyd: a, c and e go as three separate removals, f moving before b and d
        // is one move, and x and y are two separate insertions.
        QTest::newRow("mixed") << u"abcdef"_qs << u"fxbyd"_qs << 1 << 2 << 3;
        QTest::newRow("reversed") << u"abcd"_qs << u"dcba"_qs << 3 << 0 << 0;
        // With duplicate keys, one "a" is removed and b moves ahead of the other "a".
        QTest::newRow("a key twice") << u"aab"_qs << u"ba"_qs << 1 << 0 << 1;
        QTest::newRow("a key comes twice") << u"ab"_qs << u"abba"_qs << 0 << 1 << 0;
    }
    void syncedRowsFollowTheList()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, moves);
        QFETCH(int, insertions);
        QFETCH(int, removals);
        TextListModel model;
        // The first show runs before the tester and spies exist, so only the second show's signals
        // are counted.
        model.show(letters(qPrintable(from)));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.show(letters(qPrintable(to)));
        QCOMPARE(model.rows(), letters(qPrintable(to)));
        // A reset would throw away the views' current rows, so it is never expected.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(moved.count(), moves);
        QCOMPARE(inserted.count(), insertions);
        QCOMPARE(removed.count(), removals);
    }

    // A burst of list events is taken in one refresh, which moves the chat the messages went to
    // and reports the rows changed in one signal, under the roles a row can change.
    void aBurstOfListEventsIsOneRefresh()
    {
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Two rounds of posted events: the first delivers the five list events, and the second
        // runs the single refresh they asked for.
        const auto takeQueuedEvents = [] {
            QCoreApplication::sendPostedEvents(); // the list events
            QCoreApplication::sendPostedEvents(); // the refresh they asked for
        };
        const ConversationPtr team = Conversation::findByUID(u"g1"_qs);
        for (int i = 0; i < 5; ++i) {
            // Each message is one millisecond later than the last, so Team becomes the newest
            // conversation.
            addMessages(team, 1, session_->clock.nowMs() + i);
            Conversation::sortByRecent();
            Conversation::notifyConversationListChanged();
        }
        takeQueuedEvents();
        QCOMPARE(names(model), QStringList({ u"Team"_qs, u"Ann"_qs }));
        // Five events still give one move of Team to the top and one data change.
        QCOMPARE(moved.count(), 1);
        QCOMPARE(changed.count(), 1);
        // The single change spans rows 0 to 1, the two rows the refresh touched.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
        const auto roles = changed.at(0).at(2).value<QList<int>>();
        QVERIFY(roles.contains(ConversationListModel::SubtitleTextRole));
        // A row's uid does not change, so the uid role is not among the reported roles.
        QVERIFY(!roles.contains(ConversationListModel::UidRole));

        // Each of the five single-message calls names its message "message 0", so that is the
        // subtitle.
        QCOMPARE(role(model, 0, "subtitleText").toString(), u"message 0"_qs);
    }

    // A message moves its conversation to the top; a roster refresh changes no row.
    void listEventsMoveRowsInsteadOfResetting()
    {
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        // A persistent index on Team's row survives the move and follows it to row 0; a reset
        // would invalidate it.
        const QPersistentModelIndex team = model.index(1);
        addMessages(Conversation::findByUID(u"g1"_qs), 1, session_->clock.nowMs());
        Conversation::sortByRecent();
        Conversation::notifyConversationListChanged();
        QTRY_COMPARE(moved.count(), 1);
        QCOMPARE(names(model), QStringList({ u"Team"_qs, u"Ann"_qs }));
        QCOMPARE(team.row(), 0); // a view's current row follows its chat

        ContactListModel contacts;
        QAbstractItemModelTester contactsTester(&contacts, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy contactsReset(&contacts, &QAbstractItemModel::modelReset);
        QSignalSpy contactsInserted(&contacts, &QAbstractItemModel::rowsInserted);
        // The added roster entry Zed must reach the contact model as one insertion.
        session_->controller->contacts.append(vexora::Contact { 10, u"Zed"_qs, std::nullopt });
        Conversation::notifyConversationListChanged();
        QTRY_COMPARE(contactsInserted.count(), 1);
        QCOMPARE(reset.count() + contactsReset.count(), 0);
    }

    void searchRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("name in capitals") << u"ANN"_qs << QStringList { u"Ann"_qs };
        // The query is not trimmed, so " ann" matches no name; the query is matched
        // case-insensitively, so "ANN" finds Ann.
        QTest::newRow("leading space") << u" ann"_qs << QStringList();
        // A query of spaces only counts as no search and gives back the unfiltered list, which
        // still leaves Bob out.
        QTest::newRow("spaces only") << u"   "_qs << QStringList { u"Ann"_qs, u"Team"_qs };
        // Search reaches conversations the list leaves out.
        QTest::newRow("one-message contact") << u"bo"_qs << QStringList { u"Bob"_qs };
    }
    void searchRules()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.search(text);
        QCOMPARE(names(model), expected);
    }

    void nextListEventEndsTheSearch()
    {
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.search(u"team"_qs);
        // The search for "team" leaves one row; the next list event brings back both rows.
        QCOMPARE(model.count(), 1);
        Conversation::notifyConversationListChanged();
        QTRY_COMPARE(model.count(), 2);
    }

    void openingSelectsAndHidesTheBadge()
    {
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRouter(router_.get());
        router_->pushNamed(u"/ContactPage"_qs);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        LogCapture log;

        // Opening row 0 makes Ann current, closes the contact page and leaves one conversation
        // pane on the stack.
        model.openConversation(0);

        QCOMPARE(session_->controller->currentConversation->uid, u"0000000007"_qs);
        QVERIFY(log.contains(u"Selected conversation 0000000007"_qs));
        QCOMPARE(router_->contactPageOpen(), false);
        QCOMPARE(router_->depth(), 1);
        QCOMPARE(router_->paneKind(), u"conversation"_qs);
        QCOMPARE(router_->paneTitle(), u"Ann"_qs);
        // Selecting Ann changes her row's look in one dataChanged signal, which names all four
        // look roles.
        QCOMPARE(changed.count(), 1);
        const auto changedRoles = changed.first().at(2).value<QList<int>>();
        for (const int look : { ConversationListModel::SecondaryColorRole, ConversationListModel::SubtitleWeightRole,
                 ConversationListModel::RowColorRole, ConversationListModel::HoverColorRole }) {
            QVERIFY(changedRoles.contains(look));
        }
        QCOMPARE(role(model, 0, "isSelected").toBool(), true);
        QCOMPARE(role(model, 0, "secondaryColor").value<QColor>(), QColor(Qt::black));
        // The selected row gets a black secondary colour and weight 600, while other rows keep
        // 400; the selected row's unread badge is hidden.
        QCOMPARE(role(model, 0, "subtitleWeight").toInt(), 600);
        QCOMPARE(role(model, 0, "unreadVisible").toBool(), false);
        QCOMPARE(role(model, 1, "isSelected").toBool(), false);
        QCOMPARE(role(model, 1, "subtitleWeight").toInt(), 400);
    }

    void neighboursOpenWithinTheList()
    {
        ConversationListModel model;
        model.setRouter(router_.get());
        // With nothing open, any step opens the first row. A step past the end opens nothing and
        // emits no signal; a step of -5 from Team stops at Ann, the first row.
        model.openNeighbour(1); // none open: the first
        QCOMPARE(session_->controller->currentConversation->name, u"Ann"_qs);
        model.openNeighbour(1);
        QCOMPARE(session_->controller->currentConversation->name, u"Team"_qs);
        QSignalSpy reopened(router_.get(), &Router::currentConversationChanged);
        model.openNeighbour(1); // already the last
        QCOMPARE(reopened.count(), 0);
        model.openNeighbour(-5);
        QCOMPARE(session_->controller->currentConversation->name, u"Ann"_qs);
        // The accessible name begins with the name and a full stop, followed by the subtitle.
        QCOMPARE(role(model, 0, "accessibleName").toString().left(12), u"Ann. message"_qs);
    }

    // A pane that goes (closed, or popped by a reconnect) releases its conversation.
    void aPoppedPaneReleasesItsConversation()
    {
        ConversationListModel model;
        model.setRouter(router_.get());
        model.openConversation(0);
        QCOMPARE(role(model, 0, "isSelected").toBool(), true);
        QSignalSpy released(router_.get(), &Router::currentConversationChanged);
        router_->pushNamed(u"/ContactPage"_qs);
        // Popping only the contact page keeps the conversation; popping the conversation pane
        // itself releases it.
        router_->pop(); // the contacts page only
        QCOMPARE(released.count(), 0);
        QVERIFY(session_->controller->currentConversation);
        router_->pop();
        QCOMPARE(released.count(), 1);
        QVERIFY(!session_->controller->currentConversation);
        QCOMPARE(role(model, 0, "isSelected").toBool(), false);
        // Once released, Ann's two unread messages show their badge again.
        QCOMPARE(role(model, 0, "unreadVisible").toBool(), true);
    }

    void windowTitleFollowsTheList()
    {
        WindowTitle title;
        // The title counts unread messages only in conversations that are not muted: Ann's two are
        // muted, so the title has no count until Team has four.
        QCOMPARE(title.text(), u"Vexora"_qs); // Ann's two unread messages are muted
        QSignalSpy changed(&title, &WindowTitle::textChanged);
        Conversation::findByUID(u"g1"_qs)->unreadCount = 4;
        Conversation::notifyConversationListChanged();
        QTRY_COMPARE(title.text(), u"(4) Vexora"_qs);
        QCOMPARE(changed.count(), 1);
    }

    void contactsSearchAndOpen()
    {
        ContactListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRouter(router_.get());
        QCOMPARE(names(model), QStringList({ u"Ann"_qs, u"Bob"_qs, u"Joanna"_qs }));
        // The contact model shows the pin unpadded: pin 9 gives "9".
        QCOMPARE(role(model, 2, "pinText").toString(), u"9"_qs);
        QCOMPARE(role(model, 2, "initials").toString(), u"J"_qs);

        model.search(u"ANN"_qs);
        // Contact search matches any part of a name, ignoring case: "ANN" finds both Ann and
        // Joanna.
        QCOMPARE(names(model), QStringList({ u"Ann"_qs, u"Joanna"_qs }));
        model.search(u"  "_qs);
        QCOMPARE(model.count(), 3);

        // An existing chat is reused, with its messages and unread count.
        const auto ann = Conversation::findByUID(u"0000000007"_qs);
        model.openConversation(0);
        QCOMPARE(session_->controller->currentConversation, ann);
        QCOMPARE(ann->unreadCount, 2);

        // A contact without a chat gets an empty one, open but not listed.
        model.openConversation(2);
        const auto joanna = session_->controller->currentConversation;
        QCOMPARE(joanna->uid, u"0000000009"_qs);
        QCOMPARE(joanna->messageCount(), 0);
        QCOMPARE(router_->paneUid(), u"0000000009"_qs);
        QVERIFY(!Conversation::all().contains(joanna));
    }

    void rosterRefreshShowsWhileNotSearching()
    {
        ContactListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        session_->controller->contacts.append(vexora::Contact { 10, u"Zed"_qs, std::nullopt });
        Conversation::notifyConversationListChanged();
        // While no search is active, a roster refresh adds the new contact.
        QTRY_COMPARE(model.count(), 4);
        model.search(u"zed"_qs);
        session_->controller->contacts.removeLast();
        Conversation::notifyConversationListChanged();
        QCoreApplication::processEvents();
        // With a search active, the refresh does not change the rows: Zed stays shown even though
        // he has left the roster.
        QCOMPARE(names(model), QStringList({ u"Zed"_qs }));
    }

    void logoutForgetsEverything()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        // The cache directory is pointed at the temporary directory so that the transfer folder
        // lands inside it; the old value is put back at the end.
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", temp.path().toLocal8Bit());
        const QString folder = transferFolderPath();
        QVERIFY(folder.startsWith(temp.path()));
        QVERIFY(QDir(folder).mkpath(u"downloads"_qs));
        QFile sealed(folder + u"/downloads/a.bin"_qs);
        QVERIFY(sealed.open(QIODevice::WriteOnly));
        sealed.write("sealed");
        sealed.close();

        session_->activateSealed();
        session_->controller->contacts.append(vexora::Contact { 10, u"Zed"_qs, std::nullopt });
        QVERIFY(!ThumbnailImageProvider::publish("preview of the old pairing").isEmpty());
        const QString checkedFile = folder + u"/downloads/a.bin"_qs;
        // Waits until the content checks have recorded the downloaded file, so the test can see
        // logout forget it.
        QTRY_VERIFY(ContentChecks::instance().matches(checkedFile, 0).has_value());
        ConversationListModel list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.setRouter(router_.get());
        MasterPageController page;
        page.setRouter(router_.get());
        page.setConversations(&list);
        list.openConversation(0);
        QSignalSpy freshQr(router_.get(), &Router::qrScreenGenerationChanged);
        LogCapture log;

        // Choosing the version item leaves the list as it was, with two rows.
        page.choiceAction(u"v1.0.0"_qs);
        QCOMPARE(list.count(), 2);
        page.choiceAction(u"Logout"_qs);

        // The fixture's link calls in order: the connect from activation, then the unsubscribe and
        // the shutdown from logout.
        QCOMPARE(session_->links.calls, QStringList({ u"connect"_qs, u"unsubscribe"_qs, u"shutdown"_qs }));
        QCOMPARE(list.count(), 0);
        QVERIFY(Conversation::all().isEmpty());
        QVERIFY(!session_->controller->currentConversation);
        QVERIFY(!session_->controller->communicationKey && !session_->controller->packetBox());
        QVERIFY(session_->controller->contacts.isEmpty());
        QCOMPARE(ThumbnailImageProvider::storedBytes(), 0);
        QVERIFY(!ContentChecks::instance().matches(checkedFile, 0).has_value()); // what was downloaded is forgotten
        QVERIFY(!QDir(folder).exists());
        QVERIFY(log.contains(u"Application data not exist"_qs));
        QCOMPARE(router_->depth(), 0);
        // Logout asks for exactly one new QR screen.
        QCOMPARE(freshQr.count(), 1);
        qputenv("XDG_CACHE_HOME", savedCache);
    }

    void menuWaitsForTheVersion()
    {
        ShellServices::instance().appVersion.clear();
        // The menu stays empty until a version is set; the version item then shows it with a "v"
        // prefix.
        QCOMPARE(MasterPageController().menuItems(), QStringList());
        ShellServices::instance().appVersion = u"1.0.0"_qs;
        QCOMPARE(MasterPageController().menuItems(), QStringList({ u"v1.0.0"_qs, u"Settings"_qs, u"Logout"_qs }));
    }
};

QTEST_GUILESS_MAIN(TestListModels)
#include "tst_list_models.moc"
