/*
 * Tests the mention list that opens in a group chat's composer when the word at the caret contains
 * "@". Each test runs through the same steps. The session fixture delivers the group's
 * participants, and the tests then feed composer text and caret positions through
 * suggestionListerner. They check which rows appear, where the highlight sits and which edit
 * mentionInserted carries when a row is chosen by key or by index. A QAbstractItemModelTester
 * watches the model the whole time. Other cases check that missing details are asked for once, how
 * a selection's base offset is found, and how the popup box is sized.
 */
#include "conversation/mention_suggestion_model.h"
#include "fakes/session_fixture.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace vexora;
using namespace vexora::test;

namespace {

// Outgoing packet type that detailRequests filters on before parsing the command as an
// ActionFromDesktop.
constexpr quint8 actionType = 8;

// Reads NameRole row by row, so the result shows both the rows and their order. QCOMPARE uses it
// to check the whole list at once.
QStringList names(const MentionSuggestionModel& model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        shown.append(model.data(model.index(row), MentionSuggestionModel::NameRole).toString());
    }
    return shown;
}

// The composer's caret at the end of `text`, nothing selected.
void typed(MentionSuggestionModel& model, const QString& text)
{
    // Passes the caret and both selection ends as the text's length. For example, "hi @" gives 4,
    // 4, 4.
    model.suggestionListerner(text, int(text.size()), int(text.size()), int(text.size()));
}

::Group groupDetails(const QString& groupId, int participants)
{
    ::Group details;
    // Three fixed participants always come first: two whose names start with "al" in different
    // case, and Bruno, who has pin 2001. Each extra participant from i = 3 up gets pin 5000 + i,
    // and only even i are in the roster. For example, 40 participants add "Member 3" to "Member
    // 39" with pins 5003 to 5039.
    details.set_groupid(groupId.toStdString());
    const auto add = [&details](const std::string& name, const std::string& pin, bool inRoster) {
        ::GroupParticipant* participant = details.add_groupparticipant();
        participant->set_name(name);
        participant->set_vxpin(pin);
        participant->set_inroster(inRoster);
    };
    add("Alice Moreau", "1001", true);
    add("alba", "1002", false);
    add("Bruno", "2001", true);
    for (int i = 3; i < participants; ++i) {
        add("Member " + std::to_string(i), std::to_string(5000 + i), i % 2 == 0);
    }
    return details;
}

// The four arguments of one mentionInserted emission, in signal order. start and end are the span
// of text being replaced, and caret is where the caret ends up afterwards.
struct Edit {
    int start;
    int end;
    QString replacement;
    int caret;
};

// Reads the most recent emission only. The spy must have recorded at least one.
Edit lastEdit(const QSignalSpy& spy)
{
    const QList<QVariant> arguments = spy.constLast();
    return { arguments.at(0).toInt(), arguments.at(1).toInt(), arguments.at(2).toString(), arguments.at(3).toInt() };
}

} // namespace

// Every test starts from a new session and a group conversation "g1". The model's uid is set after
// the tester is attached, so the tester also sees the first population of the model.
class TestMentionSuggestions : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;
    ConversationPtr team_;
    std::unique_ptr<MentionSuggestionModel> model_;
    std::unique_ptr<QAbstractItemModelTester> tester_;

    // processEvents lets queued updates from the received details reach the model before the test
    // goes on.
    void deliverDetails(int participants = 3)
    {
        session_->receive(6, groupDetails(team_->uid, participants));
        QCoreApplication::processEvents();
    }

    // Adds one for every sent packet that has the action type and is a GroupDetail action. The
    // bool converts to 0 or 1.
    [[nodiscard]] int detailRequests() const
    {
        int count = 0;
        for (const auto& sent : session_->sent()) {
            count += sent.type == actionType
                && SessionFixture::parse<ActionFromDesktop>(sent.command).action()
                    == static_cast<quint32>(ConversationAction::GroupDetail);
        }
        return count;
    }

private slots:
    // activateUnsealed runs before the conversation and model are created, so any detail request
    // the model makes goes out through this session.
    void init()
    {
        session_ = std::make_unique<SessionFixture>();
        session_->activateUnsealed();
        team_ = Conversation::findOrCreateGroupBy(u"g1"_qs, u"Team"_qs);
        model_ = std::make_unique<MentionSuggestionModel>();
        tester_ = std::make_unique<QAbstractItemModelTester>(
            model_.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model_->setUid(team_->uid);
    }
    void cleanup()
    {
        // The tester is destroyed before the model it watches, and the session is destroyed last,
        // after everything that uses it.
        tester_.reset();
        model_.reset();
        team_.reset();
        session_.reset();
    }

    // Each step is the composer's text with the caret at its end, or at `caret` when given.
    void rowsFollowTheWordAtTheCaret_data()
    {
        // A caret of -1 means the end of the text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QStringList>("shown");
        const QStringList everybody { u"Alice Moreau"_qs, u"alba"_qs, u"Bruno"_qs };
        QTest::newRow("trigger") << u"@"_qs << -1 << everybody;
        // Matching ignores case here, so "Al" finds both "Alice Moreau" and "alba".
        QTest::newRow("first letters") << u"@Al"_qs << -1 << QStringList { u"Alice Moreau"_qs, u"alba"_qs };
        // "20" matches Bruno through his pin 2001, and the "hi " before the trigger word is
        // ignored.
        QTest::newRow("pin") << u"hi @20"_qs << -1 << QStringList { u"Bruno"_qs };
        // Caret 2 falls between "@a" and "l". The word is not complete at the caret, so nothing is
        // offered.
        QTest::newRow("caret inside the word") << u"@al x"_qs << 2 << QStringList {};
        QTest::newRow("after the blank") << u"@al "_qs << -1 << QStringList {};
        QTest::newRow("no trigger") << u"hello"_qs << -1 << QStringList {};
    }
    void rowsFollowTheWordAtTheCaret()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QStringList, shown);
        deliverDetails();
        // Passes the same value for the caret and both selection ends, so nothing is selected.
        const int at = caret < 0 ? int(text.size()) : caret;
        model_->suggestionListerner(text, at, at, at);
        QCOMPARE(names(*model_), shown);
        // An empty list must close the popup and clear the highlight to -1. A non-empty list opens
        // it with the first row highlighted.
        QCOMPARE(model_->isOpen(), !shown.isEmpty());
        QCOMPARE(model_->highlighted(), shown.isEmpty() ? -1 : 0);
    }

    // Narrowing and widening moves only the rows that change, never resetting the list.
    void typingChangesRowsInPlace()
    {
        deliverDetails();
        QSignalSpy resets(model_.get(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(model_.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy opened(model_.get(), &MentionSuggestionModel::openChanged);
        // "@a" drops Bruno, "@ali" drops alba, "@al" and "@" bring them back, and "@b" drops the
        // two adjacent rows before Bruno in one removal. The list stays open the whole time, so
        // openChanged fires only once, when it first opens.
        for (const QString& text : { u"@"_qs, u"@a"_qs, u"@al"_qs, u"@ali"_qs, u"@al"_qs, u"@"_qs, u"@b"_qs }) {
            typed(*model_, text);
        }
        QCOMPARE(names(*model_), QStringList { u"Bruno"_qs });
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removed.size(), 3); // Bruno; alba; Alice and alba before Bruno
        QCOMPARE(opened.size(), 1);
    }

    // Any sequence of words leaves exactly the filter's rows, in order, under the model tester.
    void randomTypingShowsTheFiltersRows()
    {
        // Forty participants make prefixes such as "@5", "@50" and "@501" match different sets of
        // pins. "hello" and "@@" check that the list empties.
        deliverDetails(40);
        const QList<vexora::GroupParticipant> people = team_->groupDetail->groupParticipant;
        const QStringList words { u"@"_qs, u"@a"_qs, u"@al"_qs, u"@m"_qs, u"@member"_qs, u"@me"_qs, u"@5"_qs, u"@50"_qs,
            u"@501"_qs, u"@b"_qs, u"@x"_qs, u"hello"_qs, u"@@"_qs };
        // The fixed seed makes every run type the same 400 words, so a failure can be repeated.
        QRandomGenerator random(14);
        for (int step = 0; step < 400; ++step) {
            const QString word = words.at(random.bounded(words.size()));
            typed(*model_, word);
            QStringList expected;
            // A word without "@" must show nothing. Otherwise the model must match
            // filterParticipants exactly, in the same order.
            if (word.contains(u'@')) {
                for (const qsizetype i : filterParticipants(people, word)) {
                    expected.append(people.at(i).name);
                }
            }
            QVERIFY2(names(*model_) == expected, qPrintable(u"step %1 word %2"_qs.arg(step).arg(word)));
        }
    }

    void keysMoveTheHighlightAndChoose()
    {
        deliverDetails();
        // All three rows show, with row 0 highlighted. Two Downs reach row 2, a third Down is
        // still taken but stays there, and Up returns to row 1, alba.
        typed(*model_, u"hi @"_qs);
        QSignalSpy inserted(model_.get(), &MentionSuggestionModel::mentionInserted);
        QVERIFY(model_->keyPressed(Qt::Key_Down, Qt::NoModifier));
        QVERIFY(model_->keyPressed(Qt::Key_Down, Qt::NoModifier));
        QVERIFY(model_->keyPressed(Qt::Key_Down, Qt::NoModifier)); // stays on the last row
        QVERIFY(model_->keyPressed(Qt::Key_Up, Qt::NoModifier));
        QCOMPARE(model_->highlighted(), 1);
        QCOMPARE(model_->data(model_->index(1), MentionSuggestionModel::HighlightedRole).toBool(), true);
        QCOMPARE(model_->data(model_->index(2), MentionSuggestionModel::HighlightedRole).toBool(), false);
        // The model does not take Shift+Return, so the composer can insert a line break.
        QVERIFY(!model_->keyPressed(Qt::Key_Return, Qt::ShiftModifier)); // a line break still
        QVERIFY(model_->keyPressed(Qt::Key_Return, Qt::NoModifier));
        QCOMPARE(inserted.size(), 1);
        const Edit edit = lastEdit(inserted);
        // The replaced span runs from the "@" at offset 3 to the caret at 4. The caret lands after
        // the 6-character replacement plus a trailing space: 3 + 6 = 9.
        QCOMPARE(edit.start, 3);
        QCOMPARE(edit.end, 4);
        QCOMPARE(edit.replacement, u"@alba "_qs);
        QCOMPARE(edit.caret, 9);
        QVERIFY(!model_->isOpen());
        QCOMPARE(model_->rowCount(), 0);
        // With the list closed, Enter belongs to the composer again.
        QVERIFY(!model_->keyPressed(Qt::Key_Return, Qt::NoModifier));
    }

    void aListRefreshKeepsTheHighlight()
    {
        deliverDetails();
        typed(*model_, u"@"_qs);
        QVERIFY(model_->keyPressed(Qt::Key_Down, Qt::NoModifier));
        // This spy is on rowsInserted, not on mentionInserted. A list refresh must neither rebuild
        // the rows nor move the highlight back to 0.
        QSignalSpy inserted(model_.get(), &MentionSuggestionModel::rowsInserted);
        Conversation::notifyConversationListChanged(); // as every roster refresh does
        QCoreApplication::processEvents();
        QCOMPARE(model_->highlighted(), 1);
        QCOMPARE(inserted.size(), 0);
    }

    void tabChoosesAndEscapeCloses_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("insertions");
        // Tab and keypad Enter insert the highlighted row just as Return does. Escape is taken but
        // inserts nothing. In every case the list closes.
        QTest::newRow("tab") << int(Qt::Key_Tab) << 1;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << 1;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0;
    }
    void tabChoosesAndEscapeCloses()
    {
        QFETCH(int, key);
        QFETCH(int, insertions);
        deliverDetails();
        typed(*model_, u"@"_qs);
        QSignalSpy inserted(model_.get(), &MentionSuggestionModel::mentionInserted);
        QVERIFY(model_->keyPressed(key, Qt::NoModifier));
        QCOMPARE(inserted.size(), insertions);
        QVERIFY(!model_->isOpen());
        // Once the list is closed, arrow keys go back to the composer.
        QVERIFY(!model_->keyPressed(Qt::Key_Down, Qt::NoModifier));
        typed(*model_, u"@B"_qs); // the next edit opens it again
        QVERIFY(model_->isOpen());
    }

    // "Ann" beside "Anna": once "@Ann" is typed out the list offers only "Anna", and Enter must
    // send what was typed rather than turn it into the longer name.
    void enterAfterAWholeNameSends_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("inserted"); // empty: the key went on to the composer
        // Only the last key's result ends up in taken, so each row checks whether its final key
        // was consumed.
        const int enter = Qt::Key_Return;
        QTest::newRow("whole name, Enter") << u"thanks @Ann"_qs << QList<int> { enter } << QString();
        QTest::newRow("whole name, keypad Enter") << u"thanks @ann"_qs << QList<int> { Qt::Key_Enter } << QString();
        QTest::newRow("whole pin, Enter") << u"@3001"_qs << QList<int> { enter } << QString();
        QTest::newRow("arrow keys, then Enter")
            << u"thanks @Ann"_qs << QList<int> { Qt::Key_Down, enter } << u"@Anna "_qs;
        QTest::newRow("whole name, Tab completes") << u"thanks @Ann"_qs << QList<int> { Qt::Key_Tab } << u"@Anna "_qs;
        QTest::newRow("part of a name, Enter") << u"thanks @An"_qs << QList<int> { enter } << u"@Ann "_qs;
    }
    void enterAfterAWholeNameSends()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, keys);
        QFETCH(QString, inserted);
        ::Group details;
        details.set_groupid(team_->uid.toStdString());
        // These two participants have no roster flag, and "Anna"'s pin starts with "Ann"'s pin
        // 3001. So both a whole name and a whole pin are also the start of the other entry.
        for (const auto& [name, pin] : { std::pair { "Ann", "3001" }, std::pair { "Anna", "30011" } }) {
            ::GroupParticipant* participant = details.add_groupparticipant();
            participant->set_name(name);
            participant->set_vxpin(pin);
        }
        session_->receive(6, details);
        QCoreApplication::processEvents();
        typed(*model_, text);
        QVERIFY(model_->isOpen());
        QSignalSpy insertions(model_.get(), &MentionSuggestionModel::mentionInserted);
        bool taken = true;
        for (const int key : keys) {
            taken = model_->keyPressed(key, Qt::NoModifier);
        }
        // If a mention is inserted, the last key must have been taken. If nothing is inserted, the
        // last key must go on to the composer. Either way the list must end up closed.
        QCOMPARE(taken, !inserted.isEmpty());
        QCOMPARE(insertions.size(), inserted.isEmpty() ? 0 : 1);
        if (!inserted.isEmpty()) {
            QCOMPARE(lastEdit(insertions).replacement, inserted);
        }
        QVERIFY(!model_->isOpen());
    }

    void choosingByRowReplacesTheWholeWord()
    {
        deliverDetails();
        // The whole word at the caret is "al@i", but only the "i" after the "@" filters. That
        // leaves only "Alice Moreau".
        typed(*model_, u"al@i"_qs);
        QCOMPARE(names(*model_), QStringList { u"Alice Moreau"_qs });
        QSignalSpy inserted(model_.get(), &MentionSuggestionModel::mentionInserted);
        model_->choose(0);
        const Edit edit = lastEdit(inserted);
        // applyMention replaces the whole word from offset 0 to 4. The caret lands at 0 + 14,
        // after "@Alice Moreau" and its trailing space.
        QCOMPARE(
            applyMention(u"al@i"_qs, { edit.start, edit.end, edit.replacement, edit.caret }), u"@Alice Moreau "_qs);
        QCOMPARE(edit.caret, 14);
        // Choosing closes the list, so a second choose at the same row emits nothing.
        model_->choose(0); // nothing is selected any more
        QCOMPARE(inserted.size(), 1);
    }

    void missingDetailsAreAskedForOnceAndFillTheList()
    {
        // No details have been delivered yet. The first "@" sends one GroupDetail request, and
        // later typing must not send another.
        typed(*model_, u"@"_qs);
        QCOMPARE(detailRequests(), 1);
        QVERIFY(!model_->isOpen()); // nothing to show yet
        typed(*model_, u"@a"_qs);
        typed(*model_, u"@"_qs);
        QCOMPARE(detailRequests(), 1);
        // When the details arrive, the open word "@" fills the list by itself, without any new
        // typing.
        deliverDetails();
        QCOMPARE(names(*model_).size(), 3);
        QVERIFY(model_->isOpen());
        QCOMPARE(model_->highlighted(), 0);
    }

    void aContactChatOffersNobodyAndAsksForNothing()
    {
        const auto ann = Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
        // A contact conversation has no participants to offer, so "@" neither opens the list nor
        // asks the phone for anything.
        model_->setUid(ann->uid);
        typed(*model_, u"@"_qs);
        QVERIFY(!model_->isOpen());
        QCOMPARE(detailRequests(), 0);
    }

    void rowsCarryTheirLines()
    {
        deliverDetails();
        typed(*model_, u"@"_qs);
        const auto line = [this](int row, MentionSuggestionModel::Role role) {
            return model_->data(model_->index(row), role).toString();
        };
        // A roster member shows the name first and the pin second. Someone outside the roster
        // shows the pin first and the name with a "~" before it second. The accessible name joins
        // the two lines with ", ".
        QCOMPARE(line(0, MentionSuggestionModel::FirstLineRole), u"Alice Moreau"_qs);
        QCOMPARE(line(0, MentionSuggestionModel::SecondLineRole), u"1001"_qs);
        QCOMPARE(line(1, MentionSuggestionModel::FirstLineRole), u"1002"_qs); // not in the roster
        QCOMPARE(line(1, MentionSuggestionModel::SecondLineRole), u"~alba"_qs);
        QCOMPARE(line(1, MentionSuggestionModel::AccessibleNameRole), u"1002, ~alba"_qs);
    }

    void aSelectionCountsFromWhereItStarted_data()
    {
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionEnd");
        QTest::addColumn<int>("base");
        // The base is the end of the selection the caret is not on. With no selection it is the
        // caret itself.
        QTest::newRow("no selection") << 4 << 4 << 4 << 4;
        QTest::newRow("selected forwards") << 6 << 2 << 6 << 2;
        QTest::newRow("selected backwards") << 2 << 2 << 6 << 6;
    }
    void aSelectionCountsFromWhereItStarted()
    {
        QFETCH(int, cursor);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionEnd);
        QFETCH(int, base);
        QCOMPARE(caretBaseOffset(cursor, selectionStart, selectionEnd), base);
    }

    void boxSize_data()
    {
        QTest::addColumn<qreal>("content");
        QTest::addColumn<qreal>("windowWidth");
        QTest::addColumn<qreal>("rowWidth");
        QTest::addColumn<QSizeF>("size");
        // From these rows, an 800 window gives 450 and a 300 window gives 0. The width follows the
        // window less 350, stays within rowWidth and never goes below zero. The height is the
        // content height up to at most 300.
        QTest::newRow("small") << 98.0 << 1000.0 << 650.0 << QSizeF(650, 98);
        QTest::newRow("tall list") << 2450.0 << 1000.0 << 650.0 << QSizeF(650, 300);
        QTest::newRow("narrow window") << 49.0 << 800.0 << 650.0 << QSizeF(450, 49);
        QTest::newRow("tiny window") << 49.0 << 300.0 << 650.0 << QSizeF(0, 49);
    }
    void boxSize()
    {
        QFETCH(qreal, content);
        QFETCH(qreal, windowWidth);
        QFETCH(qreal, rowWidth);
        QFETCH(QSizeF, size);
        QCOMPARE(QSizeF(suggestionBoxWidth(windowWidth, rowWidth), suggestionBoxHeight(content)), size);
    }

    void manyParticipantsAndALongText()
    {
        deliverDetails(500);
        // 2000 copies of "word " make 10000 characters. "@54" is inserted at 5000 to 5002,
        // followed by a space at 5003.
        QString text = QString(u"word "_qs).repeated(2000);
        text.insert(5000, u"@54 "_qs);
        model_->suggestionListerner(text, 5003, 5003, 5003);
        // Caret 5003 ends the word "@54". Of pins 5003 to 5499, the 100 from 5400 to 5499 start
        // with "54".
        QCOMPARE(model_->rowCount(), 100); // pins 5400 to 5499
        // Caret 5002 sits between "5" and "4", inside the word, as in the "caret inside the word"
        // row, so the list empties.
        model_->suggestionListerner(text, 5002, 5002, 5002); // into the word
        QCOMPARE(model_->rowCount(), 0);
    }
};

// QTEST_GUILESS_MAIN runs the suite with a QCoreApplication. That is enough for processEvents and
// the model tests.
QTEST_GUILESS_MAIN(TestMentionSuggestions)

#include "tst_mention_suggestions.moc"
