/*
 * Tests message search. foldForSearch lowers case and drops accents. findMatches returns start and
 * length ranges in the unfolded text. MessageSearchIndex holds folded copies of a message list and
 * answers with MessageHit entries naming the message, its position in the list and the fields that
 * matched. The cases check that a match never splits a grapheme cluster or a CR LF pair, that
 * folds of messages kept across a reset are reused only while their text is unchanged, and that a
 * sliced reset keeps answering from the old list until it completes.
 */
#include "rules/message_search.h"

#include <QTest>

using namespace vexora;

Q_DECLARE_METATYPE(vexora::MatchRange)
Q_DECLARE_METATYPE(QList<vexora::MatchRange>)

namespace {

MessagePtr textMessage(const QString& text, qint64 time = 1)
{
    MessagePtr message = Message::create(text, time);
    message->isReceived = true;
    return message;
}

// The text is empty, so any hit on this message must come from the file name or the caption.
MessagePtr fileMessage(const QString& fileName, const std::optional<QString>& caption)
{
    MessagePtr message = textMessage(QString());
    message->isFile = true;
    vexora::FileData file;
    file.fileName = fileName;
    file.caption = caption;
    message->fileData = file;
    return message;
}

MessagePtr groupMessage(const QString& sender, const QString& text, bool received = true)
{
    MessagePtr message = textMessage(text);
    message->isGroupMessage = true;
    message->isReceived = received;
    // Own group messages carry the sender name "You", which the search test expects not to be
    // searched.
    message->setSenderName(received ? sender : u"You"_qs);
    return message;
}

} // namespace

class TestMessageSearch : public QObject {
    Q_OBJECT

private slots:
    void matchesInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<MatchRange>>("ranges");
        using R = QList<MatchRange>;
        // Ranges are start and length in UTF-16 units of the original text: "HELLO" starts at
        // index 4 and is 5 long.
        QTest::newRow("case") << u"Say HELLO there"_qs << u"hello"_qs << R { { 4, 5 } };
        // Scanning resumes after each match, so "aaaaa" gives {0,2} and {2,2}, and the last a is
        // left over.
        QTest::newRow("every match, not overlapping") << u"aaaaa"_qs << u"aa"_qs << R { { 0, 2 }, { 2, 2 } };
        QTest::newRow("plain query, composed accent") << u"Un Café noir"_qs << u"cafe"_qs << R { { 3, 4 } };
        // The range is 5 units long, not 4, because the combining acute after the e belongs to
        // that cluster and is taken into the match.
        QTest::newRow("plain query, combining accent")
            << u"Cafe\u0301!"_qs << u"cafe"_qs << R { { 0, 5 } }; // the mark belongs to the e
        QTest::newRow("accented query, plain text") << u"CAFE"_qs << u"Café"_qs << R { { 0, 4 } };
        QTest::newRow("upper-case accent") << u"ÉCOLE"_qs << u"ecole"_qs << R { { 0, 5 } };
        QTest::newRow("beyond Latin: Greek tonos") << u"Καλημέρα"_qs << u"καλημερα"_qs << R { { 0, 8 } };
        // The thumb and its skin-tone modifier are each a surrogate pair, so the cluster starting
        // at 3 is 4 units long.
        QTest::newRow("emoji with its modifier") << u"ok 👍🏽"_qs << u"👍🏽"_qs << R { { 3, 4 } };
        // The modified thumb takes units 0 to 3 and " and " takes 4 to 8, so only the bare thumb
        // at 9 matches. The first thumb is tied to its modifier.
        QTest::newRow("bare emoji not inside a modified one") << u"👍🏽 and 👍"_qs << u"👍"_qs << R { { 9, 2 } };
        QTest::newRow("no part of a joined family") << u"👨\u200D👩\u200D👧"_qs << u"👩"_qs << R {};
        QTest::newRow("no flag across two flags") << u"🇩🇪🇫🇷"_qs << u"🇪🇫"_qs << R {};
        QTest::newRow("no jamo inside a syllable") << u"한국"_qs << u"\u1112"_qs << R {};
        QTest::newRow("syllable as a whole") << u"대한국"_qs << u"한국"_qs << R { { 1, 2 } };
        QTest::newRow("no half of a line break") << u"one\r\ntwo"_qs << u"\ntwo"_qs << R {};
        QTest::newRow("markup is text") << u"<img src=http://x/a.png>"_qs << u"IMG"_qs << R { { 1, 3 } };
        QTest::newRow("no match") << u"Nothing here"_qs << u"café"_qs << R {};
        // An empty query gives no ranges rather than a match at every position.
        QTest::newRow("empty query") << u"anything"_qs << QString() << R {};
        QTest::newRow("query of marks only") << u"e\u0301"_qs << u"\u0301"_qs << R {};
    }
    void matchesInText()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QList<MatchRange>, ranges);
        QCOMPARE(findMatches(text, foldForSearch(query)), ranges);
    }

    void foldingSharesUnchangedText()
    {
        // fromUtf8 builds heap data, so isSharedWith can show that folding text that is already
        // folded returns the same data instead of a copy.
        const QString plain = QString::fromUtf8("already folded"); // on the heap, as held texts are
        QVERIFY(foldForSearch(plain).isSharedWith(plain));
        QCOMPARE(foldForSearch(u"Crème BRÛLÉE"_qs), u"creme brulee"_qs);
    }

    void searchesEveryPartNewestFirst()
    {
        const MessagePtr newest = textMessage(u"See you at the Café"_qs, 5);
        const MessagePtr file = fileMessage(u"cafe-menu.pdf"_qs, u"The CAFÉ's menu"_qs);
        const MessagePtr fromCafe = groupMessage(u"Café Owner"_qs, u"open tomorrow"_qs);
        const MessagePtr ownInGroup = groupMessage(QString(), u"thanks"_qs, false);
        // A status message converted to an unread marker. Its text holds the query, yet it must
        // not be among the three hits.
        const MessagePtr marker = Message::createStatusMessage(u"uid"_qs, u"cafe"_qs, 1);
        marker->type = Message::UnreadMarkerType;
        const MessagePtr oldest = textMessage(u"no coffee here"_qs, 1);
        MessageSearchIndex index;
        // The list is given in this order. The expected hits are newest by its text, file by both
        // its name and its caption, and fromCafe by its sender name. The own group message, the
        // marker and oldest do not match.
        index.reset({ newest, file, fromCafe, ownInGroup, marker, oldest });

        const QList<MessageHit> hits = index.search(u"cafe"_qs);
        QCOMPARE(hits.size(), 3);
        QCOMPARE(hits.at(0).message, newest);
        QCOMPARE(hits.at(1).message, file);
        QCOMPARE(hits.at(1).fields, SearchField::FileName | SearchField::Caption);
        // Searching the caption "The CAFÉ's menu" with the folded query finds one range at 4 of
        // length 4.
        QCOMPARE(
            findMatches(searchFieldText(*file, SearchField::Caption), u"cafe"_qs), (QList<MatchRange> { { 4, 4 } }));
        QCOMPARE(hits.at(2).message, fromCafe);
        // position is the index in the list passed to reset. fromCafe is third there, so its
        // position is 2.
        QCOMPARE(hits.at(2).position, 2);
        QCOMPARE(hits.at(2).fields, SearchFields(SearchField::SenderName));

        QVERIFY2(index.search(u"you"_qs).size() == 1, "the user's own name in a group is not searched");
        QVERIFY(index.search(u"tea"_qs).isEmpty());
    }

    void searchesInSlices()
    {
        MessageSearchIndex index;
        index.reset({ textMessage(u"one match"_qs), textMessage(u"other"_qs), textMessage(u"a match"_qs) });
        const QString query = foldForSearch(u"MATCH"_qs);
        // The two numbers bound the positions searched. 0,2 covers the first two messages, and
        // 2,99 covers the rest, with the count past the end clipped. A start equal to the size
        // finds nothing.
        QCOMPARE(index.search(query, 0, 2).size(), 1);
        QCOMPARE(index.search(query, 2, 99).size(), 1);
        QCOMPARE(index.search(query, 3, 99).size(), 0);
    }

    // The folded copy answers alone only between ASCII characters; elsewhere the clusters decide.
    void foldedCopyNeverSplitsAClusterOrALineBreak_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("hit");
        QTest::newRow("modified emoji") << u"👍🏽"_qs << u"👍"_qs << false;
        QTest::newRow("modified, then bare") << u"👍🏽 👍"_qs << u"👍"_qs << true;
        QTest::newRow("half a line break") << u"a\r\nb"_qs << u"a\r"_qs << false;
        QTest::newRow("accent dropped by folding") << u"cafe\u0301s"_qs << u"cafe"_qs << true;
        // The digit, the variation selector and the keycap mark form one cluster, so "1" alone
        // does not hit.
        QTest::newRow("keycap") << u"1\uFE0F\u20E3"_qs << u"1"_qs << false;
    }
    void foldedCopyNeverSplitsAClusterOrALineBreak()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, hit);
        MessageSearchIndex index;
        index.reset({ textMessage(text) });
        QCOMPARE(index.search(query).size(), hit ? 1 : 0);
    }

    void resetKeepsFoldsOfHeldMessages()
    {
        const MessagePtr kept = textMessage(u"Kept CAFÉ"_qs);
        const MessagePtr edited = textMessage(u"old words"_qs);
        MessageSearchIndex index;
        index.reset({ kept, edited });
        // The text changes after the first reset. The second reset must refold edited while it may
        // reuse kept's fold, and the empty search for "old" shows that the stale fold is gone.
        edited->setText(u"new Café"_qs);
        const MessagePtr arrived = textMessage(u"café au lait"_qs);
        index.reset({ arrived, kept, edited });
        const QList<MessageHit> hits = index.search(u"cafe"_qs);
        QCOMPARE(hits.size(), 3);
        // edited is third in the new list and comes last among the three hits, so hits follow list
        // order.
        QCOMPARE(hits.at(2).message, edited);
        QVERIFY(index.search(u"old"_qs).isEmpty());
    }

    void slicedResetKeepsTheOldListUntilDone()
    {
        MessageSearchIndex index;
        index.reset({ textMessage(u"old cafe"_qs) });
        // beginReset takes the new list, but search and size keep answering from the old one until
        // resetSome reports completion.
        index.beginReset({ textMessage(u"new café"_qs), textMessage(u"newer cafe"_qs) });
        // With two new messages and one processed per call, the first call returns false and the
        // second returns true, which swaps the lists.
        QVERIFY(!index.resetSome(1));
        QCOMPARE(index.size(), 1);
        QCOMPARE(index.search(u"cafe"_qs).constFirst().message->text(), u"old cafe"_qs);
        QVERIFY(index.resetSome(1));
        QCOMPARE(index.search(u"cafe"_qs).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestMessageSearch)
#include "tst_message_search.moc"
