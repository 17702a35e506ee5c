/*
 * Checks `ConversationSearch` over Ann's conversation in a SessionFixture: matching ignores case
 * and accents ("CAFE" finds "café" and "Cafe"), results count newest first, older/newer step
 * between them, and each move asks the list to jump. It also covers a newer query replacing an
 * older one, arrivals that keep the current result, and searching older messages requested from
 * the phone. The search runs in slices on the fixture's manual clock after a queued change, so
 * `settle()` must run before results are read. `init` gives every test the same three messages, at
 * times 1000, 2000 and 3000.
 */
#include "conversation/conversation_search.h"
#include "fakes/session_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace vexora;
using namespace vexora::test;
using namespace std::chrono_literals;

namespace {

// Ann's pin; the conversation and every message list use it, so received lists land in
// `conversation_`.
constexpr qint64 annPin = 42;

// The time serves both as creation time and as the suffix of both ids, so messages with different
// times never share an id.
RichMessage richMessage(const QString& text, qint64 time)
{
    RichMessage message;
    message.set_text(text.toStdString());
    message.set_globalid(QStringLiteral("g%1").arg(time).toStdString());
    message.set_uuid(QStringLiteral("u%1").arg(time).toStdString());
    message.set_creationtime(static_cast<quint64>(time));
    message.set_isreceived(true);
    return message;
}

// What the phone answers to a request of Ann's messages.
MessageList messageList(const QList<std::pair<QString, qint64>>& messages)
{
    // The list carries Ann's pin and name so the session files its messages under her
    // conversation.
    MessageList list;
    list.mutable_contact()->set_vxpin(annPin);
    list.mutable_contact()->set_name("Ann");
    for (const auto& [text, time] : messages) {
        *list.add_richmessages() = richMessage(text, time);
    }
    return list;
}

} // namespace

class TestConversationSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;
    ConversationPtr conversation_;

    // Lets the conversation's queued change reach the search, then runs the search's slices.
    void settle()
    {
        // processEvents delivers the queued change and advancing by 0ms runs the slices already
        // due without moving time on.
        QCoreApplication::processEvents();
        session_->clock.advance(0ms);
    }

    void receive(const QList<std::pair<QString, qint64>>& messages)
    {
        session_->receive(static_cast<quint8>(packet::Incoming::MessageList), messageList(messages));
        settle();
    }

    // Counts the MessageRequest packets among everything the fixture has sent.
    [[nodiscard]] int messageRequests() const
    {
        int count = 0;
        for (const auto& sent : session_->sent()) {
            count += sent.type == static_cast<quint8>(packet::Outgoing::MessageRequest) ? 1 : 0;
        }
        return count;
    }

private slots:
    void init()
    {
        session_ = std::make_unique<SessionFixture>();
        session_->activateUnsealed();
        conversation_ = Conversation::findOrCreateContactBy(annPin, u"Ann"_qs, std::nullopt);
        // Two of the three texts match "cafe" once case and accents are ignored; "nothing here"
        // never does.
        session_->receive(static_cast<quint8>(packet::Incoming::MessageList),
            messageList({ { u"first café"_qs, 1000 }, { u"nothing here"_qs, 2000 }, { u"Cafe at noon?"_qs, 3000 } }));
        QCoreApplication::processEvents();
    }
    void cleanup()
    {
        conversation_.reset();
        session_.reset();
    }

    void resultsNewestFirstAndSteps()
    {
        ConversationSearch search(conversation_, *session_->controller);
        QSignalSpy jumps(&search, &ConversationSearch::jumpRequested);
        search.setQuery(u"CAFE"_qs);
        // Right after the keystroke the search is running and has no count yet.
        QVERIFY2(search.searching() && search.countText().isEmpty(), "the search runs after the keystroke");
        settle();
        QCOMPARE(search.countText(), u"1 of 2"_qs);
        // Row 0 is the newest message, "Cafe at noon?", so it is result 1.
        QCOMPARE(search.currentRow(), 0);
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(jumps.at(0), (QVariantList { 0, ConversationSearch::jumpAlignment }));
        // The match covers the first four characters, "Cafe".
        QCOMPARE(search.rangesAt(0, SearchField::Text), (QList<MatchRange> { { 0, 4 } }));
        QVERIFY(search.rangesAt(1, SearchField::Text).isEmpty());

        search.older();
        QCOMPARE(search.countText(), u"2 of 2"_qs);
        // The next older result is row 2, "first café"; row 1 is skipped because it does not
        // match.
        QCOMPARE(search.currentRow(), 2);
        QCOMPARE(jumps.constLast(), (QVariantList { 2, ConversationSearch::jumpAlignment }));
        search.older(); // no older result: stays
        QCOMPARE(search.currentRow(), 2);
        search.newer();
        QCOMPARE(search.countText(), u"1 of 2"_qs);
        // Three jumps: the first result, the step older and the step newer; the refused step emits
        // none.
        QCOMPARE(jumps.size(), 3);

        search.setQuery(QString());
        settle();
        QCOMPARE(search.count(), 0);
        QVERIFY(search.countText().isEmpty());
        QVERIFY(!search.offersOlder());
    }

    void newerQueryReplacesOlder()
    {
        QList<std::pair<QString, qint64>> many;
        // sliceSize*2+10 alternating messages leave sliceSize+5 bananas across several slices, and
        // the last, newest one is a banana.
        for (qint64 i = 0; i < ConversationSearch::sliceSize * 2 + 10; ++i) {
            many.append({ i % 2 == 0 ? u"apple pie"_qs : u"banana"_qs, 10'000 + i });
        }
        receive(many);
        ConversationSearch search(conversation_, *session_->controller);
        QSignalSpy jumps(&search, &ConversationSearch::jumpRequested);
        search.setQuery(u"apple"_qs);
        // The second query arrives before any slice runs, so the apple search never reports and
        // only one jump is made.
        search.setQuery(u"banana"_qs);
        settle();
        QCOMPARE(search.count(), ConversationSearch::sliceSize + 5);
        QVERIFY(!search.searching());
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(search.currentRow(), 0); // the newest message is a banana
    }

    void arrivalsKeepTheCurrentResult()
    {
        ConversationSearch search(conversation_, *session_->controller);
        search.setQuery(u"cafe"_qs);
        settle();
        search.older();
        QSignalSpy jumps(&search, &ConversationSearch::jumpRequested);
        // The arrival at 4000 becomes row 0, so the current result "first café" moves from row 2
        // to row 3 and is now 3 of 3.
        receive({ { u"café again"_qs, 4000 } });
        QCOMPARE(search.countText(), u"3 of 3"_qs);
        QCOMPARE(search.currentRow(), 3);
        QVERIFY2(jumps.isEmpty(), "an arrival does not move the list");
    }

    void noMatchSearchesOlderMessages()
    {
        ConversationSearch search(conversation_, *session_->controller);
        QSignalSpy jumps(&search, &ConversationSearch::jumpRequested);
        search.setQuery(u"lunch"_qs);
        settle();
        QCOMPARE(search.countText(), u"No messages found"_qs);
        QVERIFY(search.offersOlder());
        QCOMPARE(ConversationSearch::olderText(), u"Search older messages"_qs);

        const int requestsBefore = messageRequests();
        search.searchOlder();
        QCOMPARE(messageRequests(), requestsBefore + 1);
        const auto request = SessionFixture::parse<MessageRequest>(session_->sent().constLast().command);
        // The request asks for messages before 1000, the creation time of the oldest message held.
        QCOMPARE(request.from(), 1000); // before the oldest held message
        settle();
        QVERIFY2(!search.offersOlder(), "no second request while the first is answered");

        // The answer at 500 has no match, so the count text stays and the offer comes back.
        receive({ { u"nothing older"_qs, 500 } });
        QCOMPARE(search.countText(), u"No messages found"_qs);
        QVERIFY2(search.offersOlder(), "an answer without a match offers the next older messages");

        search.searchOlder();
        receive({ { u"Lunch tomorrow?"_qs, 100 } });
        QCOMPARE(search.countText(), u"1 of 1"_qs);
        // Five messages are held now (3000 down to 100), so the one at 100 is row 4, and the list
        // jumps to it.
        QCOMPARE(search.currentRow(), 4);
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(jumps.at(0).at(0).toInt(), 4);
    }
};

QTEST_GUILESS_MAIN(TestConversationSearch)
#include "tst_conversation_search.moc"
