/*
 * Checks mention completion. mentionWordAtCaret finds the word that ends at the caret and holds
 * "@". filterParticipants picks the participants to offer for that word, as indexes into the list
 * it is given. addMention turns a chosen name into a MentionEdit, which applyMention applies to
 * the text. The word finder is checked against fixed rows and against a literal reference split on
 * random texts at every caret. The filter rows use the people list below, whose comments give the
 * indexes.
 */
#include "util/mentions.h"

#include <QRandomGenerator>
#include <QTest>

using namespace vexora;

using Indexes = QList<qsizetype>;
using OptionalWord = std::optional<LengthMap>;
// Registered so rows can carry an expected word or its absence.
Q_DECLARE_METATYPE(OptionalWord)

namespace QTest {
template <> char* toString(const OptionalWord& word)
{
    // A word prints with its half-open range, such as "@al" [3, 6).
    return qstrdup(word ? qPrintable(u"\"%1\" [%2, %3)"_qs.arg(word->word).arg(word->start).arg(word->end)) : "none");
}
} // namespace QTest

namespace {

GroupParticipant participant(const QString& name, const std::optional<QString>& pin)
{
    // Only the name and the pin vary between people; the other three fields are the same for
    // everyone.
    return GroupParticipant { name, pin, true, std::nullopt, false };
}

// Names with blanks and emoji, an empty name, an empty and an absent pin.
const QList<GroupParticipant> people = {
    participant(u"Alice Moreau"_qs, u"1001001"_qs), // 0
    participant(u"alba"_qs, u"1001002"_qs), // 1
    participant(u"Bruno"_qs, u"2002001"_qs), // 2
    participant(QString(), u"3003001"_qs), // 3
    participant(u"Émile \U0001F600"_qs, QString()), // 4
    participant(u"Chen"_qs, std::nullopt), // 5
};

// The word at the caret read literally: split at every whitespace character, walk the words
// with a running offset, take the first that ends at the caret and holds "@".
OptionalWord wordBySplitting(const QString& text, qsizetype caret)
{
    qsizetype offset = 0;
    qsizetype start = 0;
    // The loop runs one step past the end, so the last word, which has no separator after it, is
    // checked too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isMentionSeparator(text.at(i))) {
            continue;
        }
        const QString word = text.mid(start, i - start);
        // The word must end exactly at the caret, so a caret inside a word or after a blank finds
        // nothing.
        if (offset + word.size() == caret && word.contains(u'@')) {
            return LengthMap { word, offset, offset + word.size() };
        }
        // The extra 1 is the single separator character that ended this word.
        offset += word.size() + 1;
        start = i + 1;
    }
    return std::nullopt;
}

} // namespace

class TestMentions : public QObject {
    Q_OBJECT

private slots:
    void wordAtCaret_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<OptionalWord>("expected");
        QTest::newRow("trigger alone") << u"@"_qs << 1 << OptionalWord(LengthMap { u"@"_qs, 0, 1 });
        QTest::newRow("after other words") << u"hi @al"_qs << 6 << OptionalWord(LengthMap { u"@al"_qs, 3, 6 });
        QTest::newRow("letters before the trigger")
            << u"hi x@al"_qs << 7 << OptionalWord(LengthMap { u"x@al"_qs, 3, 7 });
        QTest::newRow("caret inside the word") << u"hi @al"_qs << 5 << OptionalWord();
        QTest::newRow("caret at the word's start") << u"hi @al"_qs << 3 << OptionalWord();
        QTest::newRow("word followed by a blank") << u"@al and"_qs << 3 << OptionalWord(LengthMap { u"@al"_qs, 0, 3 });
        QTest::newRow("caret after the blank") << u"@al "_qs << 4 << OptionalWord();
        // The caret sits between the two blanks, where the word ending there is empty.
        QTest::newRow("two blanks give an empty word") << u"@al  x"_qs << 4 << OptionalWord();
        QTest::newRow("line break separates") << u"line\n@b"_qs << 7 << OptionalWord(LengthMap { u"@b"_qs, 5, 7 });
        QTest::newRow("tab and no-break space separate")
            << u"a\t\u00A0@b"_qs << 5 << OptionalWord(LengthMap { u"@b"_qs, 3, 5 });
        QTest::newRow("no trigger") << u"hello"_qs << 5 << OptionalWord();
        // A negative caret finds nothing rather than reading before the text.
        QTest::newRow("no caret") << u"@al"_qs << -1 << OptionalWord();
        QTest::newRow("caret past the text") << u"@al"_qs << 9 << OptionalWord();
        QTest::newRow("empty text") << QString() << 0 << OptionalWord();
        QTest::newRow("emoji before the trigger")
            << u"\U0001F600@a"_qs << 4 << OptionalWord(LengthMap { u"\U0001F600@a"_qs, 0, 4 });
    }
    void wordAtCaret()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(OptionalWord, expected);
        QCOMPARE(mentionWordAtCaret(text, caret), expected);
    }

    // The scan back from the caret must agree with splitting the whole text, at every caret.
    void scanAgreesWithSplitting()
    {
        // The ideographic space adds a non-ASCII separator. The fixed seed 14 makes every run draw
        // the same texts.
        const QString alphabet = u"ab@ \n\t\u3000"_qs;
        QRandomGenerator random(14);
        for (int round = 0; round < 300; ++round) {
            QString text;
            const int length = random.bounded(12);
            for (int i = 0; i < length; ++i) {
                text += alphabet.at(random.bounded(alphabet.size()));
            }
            // The caret runs from -1 to one past the end, so out-of-range carets must agree with
            // the reference too.
            for (qsizetype caret = -1; caret <= text.size(); ++caret) {
                QCOMPARE(mentionWordAtCaret(text, caret), wordBySplitting(text, caret));
            }
        }
    }

    void filter_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<Indexes>("offered");
        // The empty query leaves out only an empty name or an empty pin.
        QTest::newRow("trigger alone") << u"@"_qs << Indexes { 0, 1, 2, 5 };
        // Matching is by prefix and ignores case: "AL" offers both "Alice Moreau" and "alba".
        QTest::newRow("first letters, any case") << u"@AL"_qs << Indexes { 0, 1 };
        QTest::newRow("name with a blank") << u"@alice"_qs << Indexes { 0 };
        // A query equal to a whole name, in any case, offers nobody.
        QTest::newRow("whole name leaves it out") << u"@Alba"_qs << Indexes {};
        QTest::newRow("pin digits") << u"@100"_qs << Indexes { 0, 1 };
        QTest::newRow("whole pin leaves it out") << u"@1001001"_qs << Indexes {};
        // The nameless participant is still found through its pin prefix.
        QTest::newRow("pin of a nameless participant") << u"@3"_qs << Indexes { 3 };
        // "Bruno" starts with "b" yet is not offered, so the letters before "@" are not skipped.
        QTest::newRow("letters before the trigger count") << u"x@b"_qs << Indexes {};
        QTest::newRow("accented name") << u"@ém"_qs << Indexes { 4 };
        QTest::newRow("trigger in the middle") << u"@b@r"_qs << Indexes { 2 };
        // The query for "@@" is "@", and nobody in people has a name starting with it.
        QTest::newRow("double trigger asks for @") << u"@@"_qs << Indexes {};
        QTest::newRow("double trigger inside") << u"@@al"_qs << Indexes {};
        QTest::newRow("nobody") << u"@zz"_qs << Indexes {};
    }
    void filter()
    {
        QFETCH(QString, word);
        QFETCH(Indexes, offered);
        QCOMPARE(filterParticipants(people, word), offered);
    }

    void doubleTriggerMatchesANameStartingWithIt()
    {
        QCOMPARE(mentionQuery(u"@@"_qs), u"@"_qs);
        QCOMPARE(filterParticipants({ participant(u"@home"_qs, u"1"_qs) }, u"@@"_qs), Indexes { 0 });
    }

    void choosing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("resultCaret");
        // The word is replaced by "@", the name and a blank, and the caret lands after the blank:
        // 3 + 1 + 12 + 1 = 17.
        QTest::newRow("at the end") << u"hi @al"_qs << 6 << u"Alice Moreau"_qs << u"hi @Alice Moreau "_qs << 17;
        // The whole word "x@al" is replaced, and the inserted blank sits beside the text's own
        // blank, giving two.
        QTest::newRow("whole word replaced") << u"x@al y"_qs << 4 << u"alba"_qs << u"@alba  y"_qs << 6;
        QTest::newRow("in the middle of the text") << u"a @b c"_qs << 4 << u"Bruno"_qs << u"a @Bruno  c"_qs << 9;
        QTest::newRow("empty name") << u"@3"_qs << 2 << QString() << u"@ "_qs << 2;
        // The emoji counts two units: 1 + 8 + 1 = 10.
        QTest::newRow("emoji name") << u"@é"_qs << 2 << u"Émile \U0001F600"_qs << u"@Émile \U0001F600 "_qs << 10;
    }
    void choosing()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, name);
        QFETCH(QString, result);
        QFETCH(int, resultCaret);
        const OptionalWord word = mentionWordAtCaret(text, caret);
        QVERIFY(word);
        const MentionEdit edit = addMention(*word, name);
        QCOMPARE(applyMention(text, edit), result);
        QCOMPARE(edit.caret, resultCaret);
        // Because the caret ends after a blank, no word with "@" ends there and the suggestion
        // list closes.
        QVERIFY(!mentionWordAtCaret(result, edit.caret)); // the list closes after a choice
    }

    void aLongTextWithTheCaretInTheMiddle()
    {
        QString text = QString(u"word "_qs).repeated(1000);
        // The text is 5,000 characters, and the inserted word spans [2500, 2503).
        text.insert(2500, u"@br "_qs);
        const OptionalWord word = mentionWordAtCaret(text, 2503);
        QCOMPARE(word, OptionalWord(LengthMap { u"@br"_qs, 2500, 2503 }));
        QCOMPARE(filterParticipants(people, word->word), Indexes { 2 });
        const QString result = applyMention(text, addMention(*word, u"Bruno"_qs));
        // The text grows by 4: "Bruno" (5) replaces "br" (2), plus the blank (1).
        QCOMPARE(result.size(), text.size() + 4);
        QCOMPARE(result.mid(2495, 17), u"word @Bruno  word"_qs);
    }

    void anEditThatNoLongerFitsChangesNothing()
    {
        const MentionEdit stale { 3, 9, u"@x "_qs, 6 };
        // An edit made for a longer text leaves this three-character text unchanged.
        QCOMPARE(applyMention(u"abc"_qs, stale), u"abc"_qs);
    }
};

QTEST_GUILESS_MAIN(TestMentions)

#include "tst_mentions.moc"
