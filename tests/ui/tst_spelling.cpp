/*
 * Tests the spell-checking path: checkableWords picks which spans of a text the dictionary sees,
 * ComposerSpelling marks misspelt words in a text document with a wavy underline and builds the
 * context menu for one word, and SpellChecker gives suggestions and keeps the user's own words.
 * Before each test the word list file in a temporary folder is removed and a fresh en_US checker
 * is installed; cleanup uninstalls it. An added word therefore carries over only where a test
 * reinstalls the checker itself. The hunspell en_US dictionary must be present in the default
 * folders.
 */
#include "conversation/composer_spelling.h"
#include "platform/spell_checker.h"
#include "rules/spell_words.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace vexora;

namespace {

// Turns each span's start and length into the text it covers, e.g. "Helo wrold" gives start 0
// length 4 and start 5 length 5, so Helo and wrold.
QStringList wordsOf(const QString& text)
{
    QStringList words;
    for (const WordSpan& span : checkableWords(text)) {
        words.append(text.sliced(span.start, span.length));
    }
    return words;
}

// The parts of a paragraph drawn with the wavy line.
QStringList markedIn(const QTextDocument& document)
{
    QStringList marked;
    // Reads the formats held by each block's layout, where the highlighter puts its marks, rather
    // than the document's own character formats.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline) {
                // A range's start is relative to its block, so slicing the block's text yields the
                // marked word.
                marked.append(block.text().sliced(range.start, range.length));
            }
        }
    }
    return marked;
}

} // namespace

class TestSpelling : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    [[nodiscard]] QString wordList() const { return dir_.filePath(u"words.txt"_qs); }

    // Dereferences without a check; valid only between init and cleanup, while a checker is
    // installed.
    static SpellChecker& installed() { return *SpellChecker::installedOrNull(); }

    void installChecker()
    {
        // Passing the word list path lets added words survive a reinstall, which the end of
        // suggestionsAndTheUsersOwnWords relies on.
        auto checker = std::make_unique<SpellChecker>(SpellChecker::defaultFolders(), wordList());
        QVERIFY2(checker->load(u"en_US"_qs), "./dev setup installs hunspell-en-us");
        QVERIFY(!checker->active()); // the dictionary is read on a worker
        SpellChecker::install(std::move(checker));
        // Waits until the worker has read the dictionary, so no test runs against an inactive
        // checker.
        QTRY_VERIFY(installed().active());
    }

private slots:
    void init()
    {
        // Removing the list first keeps a word added by an earlier test from counting as correct.
        QFile::remove(wordList());
        installChecker();
    }
    void cleanup() { SpellChecker::install(nullptr); }

    void wordsTheDictionarySees_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << u"Helo wrold"_qs << QStringList { u"Helo"_qs, u"wrold"_qs };
        QTest::newRow("apostrophe") << u"don't stop"_qs << QStringList { u"don't"_qs, u"stop"_qs };
        QTest::newRow("accents") << u"café naïve"_qs << QStringList { u"café"_qs, u"naïve"_qs };
        // As in the bubbles, an address with a path runs to the end of its line.
        QTest::newRow("web address") << u"see https://exmple.org/pth now\nnext"_qs
                                     << QStringList { u"see"_qs, u"next"_qs };
        QTest::newRow("bare domain") << u"on exmple.com tday"_qs << QStringList { u"on"_qs, u"tday"_qs };
        QTest::newRow("e-mail") << u"mail ann.lee@exmple.org plz"_qs << QStringList { u"mail"_qs, u"plz"_qs };
        QTest::newRow("mention") << u"hi @Annnie and @Bobb"_qs << QStringList { u"hi"_qs, u"and"_qs };
        // An @ between letters splits the text into two words instead of being dropped as a
        // mention.
        QTest::newRow("an @ inside a word is no mention") << u"x@y"_qs << QStringList { u"x"_qs, u"y"_qs };
        QTest::newRow("emoji and flags") << u"ok 👍🏽 🇩🇪 ❤️ yes"_qs
                                         << QStringList { u"ok"_qs, u"yes"_qs };
        // A word containing a digit is skipped, e.g. 42b and 5pm.
        QTest::newRow("digits") << u"room 42b at 5pm"_qs << QStringList { u"room"_qs, u"at"_qs };
        // Empty input gives no spans.
        QTest::newRow("empty") << QString() << QStringList();
    }
    void wordsTheDictionarySees()
    {
        QFETCH(QString, text);
        QTEST(wordsOf(text), "words");
    }

    void misspeltWordsAreMarkedAndOthersNot()
    {
        QTextDocument document;
        document.documentLayout(); // a field's document has one; without it no change is told
        ComposerSpelling spelling;
        spelling.attach(&document);
        // The mail address, the mention and the emoji stay unmarked because checkableWords leaves
        // them out.
        document.setPlainText(u"Teh cat sat\nmail ann@exmple.org, @Bobb 👍 wrold"_qs);
        // A highlighter new to a document draws on the next turn of the event loop.
        QTRY_COMPARE(markedIn(document), QStringList({ u"Teh"_qs, u"wrold"_qs }));

        // Turning the checker off clears the marks, and turning it on restores them, both without
        // waiting for an event-loop turn.
        installed().setEnabled(false);
        QCOMPARE(markedIn(document), QStringList());
        installed().setEnabled(true);
        QCOMPARE(markedIn(document), QStringList({ u"Teh"_qs, u"wrold"_qs }));
    }

    void suggestionsAndTheUsersOwnWords()
    {
        SpellChecker& spelling = installed();
        const QStringList suggestions = spelling.suggestions(u"wrold"_qs);
        QVERIFY(suggestions.contains(u"world"_qs));
        // At most five suggestions, even for a string with no likely match.
        QVERIFY(suggestions.size() <= 5);
        QVERIFY(spelling.suggestions(u"xqzzrtplk"_qs).size() <= 5);

        QSignalSpy changed(&spelling, &SpellChecker::changed);
        QVERIFY(!spelling.isCorrect(u"Vexora"_qs));
        spelling.addToDictionary(u"Vexora"_qs);
        QVERIFY(spelling.isCorrect(u"Vexora"_qs));
        spelling.ignore(u"qwertzy"_qs);
        QVERIFY(spelling.isCorrect(u"qwertzy"_qs));
        // One changed signal per add or ignore, two in all.
        QCOMPARE(changed.size(), 2);

        // The added word is kept for good; the ignored one only for this run.
        installChecker();
        QVERIFY(installed().isCorrect(u"Vexora"_qs));
        QVERIFY(!installed().isCorrect(u"qwertzy"_qs));
    }

    void noDictionaryChecksNothing()
    {
        QTemporaryDir empty;
        // A folder with no dictionaries: load fails with the info message, and the checker then
        // accepts every word and suggests nothing.
        SpellChecker checker({ empty.path() }, wordList());
        QVERIFY(checker.dictionaries().isEmpty());
        QTest::ignoreMessage(QtInfoMsg, "No spelling dictionary is installed; nothing is checked");
        QVERIFY(!checker.load(u"en_US"_qs));
        QVERIFY(!checker.active());
        QVERIFY(checker.isCorrect(u"wrold"_qs));
        QCOMPARE(checker.suggestions(u"wrold"_qs), QStringList());
    }

    void unknownDictionaryNameTakesOneThatExists()
    {
        SpellChecker checker(SpellChecker::defaultFolders(), wordList());
        QVERIFY(checker.dictionaries().contains(u"en_US"_qs));
        // A name that is not among the dictionaries still loads, and language() then names one
        // that dictionaries() lists.
        QVERIFY(checker.load(u"../../etc/passwd"_qs));
        QVERIFY(checker.dictionaries().contains(checker.language()));
    }

    void theMenuFindsTheWordUnderThePointer()
    {
        ComposerSpelling spelling;
        const QString text = u"I sea teh wrold"_qs;
        const QVariantMap found = spelling.misspeltWordAt(text, 11); // inside "wrold"
        QCOMPARE(found.value(u"word"_qs).toString(), u"wrold"_qs);
        QCOMPARE(found.value(u"start"_qs).toInt(), 10);
        QCOMPARE(found.value(u"length"_qs).toInt(), 5);
        QStringList labels;
        for (const QVariant& entry : found.value(u"entries"_qs).toList()) {
            labels.append(entry.toMap().value(u"label"_qs).toString());
        }
        QVERIFY(labels.contains(u"world"_qs));
        // At most seven entries: up to five suggestions plus the two fixed actions, which come
        // last.
        QVERIFY(labels.size() <= 7);
        QCOMPARE(labels.mid(labels.size() - 2), QStringList({ u"Add to dictionary"_qs, u"Ignore"_qs }));
        // Offset 3 is inside sea, a correct word, and offset 1 is the blank after I; both give an
        // empty map.
        QVERIFY(spelling.misspeltWordAt(text, 3).isEmpty()); // "sea" is a word
        QVERIFY(spelling.misspeltWordAt(text, 1).isEmpty()); // a blank
    }
};

QTEST_MAIN(TestSpelling)
#include "tst_spelling.moc"
