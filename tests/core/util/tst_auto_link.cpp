/*
 * Checks link detection on chat text. generateElements splits a string into plain and link runs,
 * toLinkedHtml renders those runs as escaped HTML whose anchors carry "link:" plus the run's
 * index, and linkTextAt maps such an anchor back to the run's raw text. The rows pin which
 * address, phone and e-mail shapes become links and where each link ends. LinkPressTracker is fed
 * press and release times to fix which presses count as a click that opens a link.
 */
#include "util/auto_link.h"

#include <QTest>

using namespace vexora;

using Elements = QList<TextElement>;
// Registering the list type lets QTest::addColumn and QFETCH carry whole expected run lists in
// data rows.
Q_DECLARE_METATYPE(Elements)

namespace {

TextElement plain(const QString& text)
{
    return { TextElementType::text, text };
}

TextElement link(const QString& text)
{
    return { TextElementType::link, text };
}

} // namespace

namespace QTest {
// QCOMPARE prints failing values through this. Each run prints as its kind and text, so { plain("a
// "), link("b.io") } prints "text[a ] link[b.io] ". QTest deletes the returned buffer, so it is
// copied out with qstrdup.
template <> char* toString(const Elements& elements)
{
    QString out;
    for (const auto& element : elements) {
        out += (element.type == TextElementType::link ? u"link["_qs : u"text["_qs) + element.text + u"] "_qs;
    }
    return qstrdup(out.toUtf8().constData());
}
} // namespace QTest

class TestAutoLink : public QObject {
    Q_OBJECT

private slots:
    void splitsTextIntoRunsAndLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Elements>("expected");
        QTest::newRow("empty") << QString() << Elements {};
        // Digits joined by dots, as in decimals and version numbers, stay plain.
        QTest::newRow("no link") << u"just words, 3.14 and 1.2.3"_qs
                                 << Elements { plain(u"just words, 3.14 and 1.2.3"_qs) };
        // A bare name with a dot becomes a link without any scheme, and the blanks around it stay
        // in the plain runs.
        QTest::newRow("two words joined by a dot")
            << u"see example.com now"_qs << Elements { plain(u"see "_qs), link(u"example.com"_qs), plain(u" now"_qs) };
        // No word boundary: a longer name still yields its first five letters.
        QTest::newRow("top-level name too long")
            << u"word.abcdef"_qs << Elements { link(u"word.abcde"_qs), plain(u"f"_qs) };
        // An all-numeric dotted address is not linked.
        QTest::newRow("numeric address") << u"ip 192.168.0.1"_qs << Elements { plain(u"ip 192.168.0.1"_qs) };
        // A scheme is not enough: a host with no dot leaves the whole string plain.
        QTest::newRow("host without dot") << u"http://localhost"_qs << Elements { plain(u"http://localhost"_qs) };
        // A link may start at index 0 with no plain run before it, and the port stays inside the
        // link.
        QTest::newRow("address at the start")
            << u"https://www.vexora.io:8443"_qs << Elements { link(u"https://www.vexora.io:8443"_qs) };
        // Once a path follows the "/", the link runs through the blanks up to the line break,
        // which goes to the next plain run.
        QTest::newRow("path takes the rest of the line")
            << u"go to a.io/x y z\nnext"_qs
            << Elements { plain(u"go to "_qs), link(u"a.io/x y z"_qs), plain(u"\nnext"_qs) };
        // A plus sign followed by twelve digits is linked as a phone number.
        QTest::newRow("plus and twelve digits")
            << u"call +491234567890"_qs << Elements { plain(u"call "_qs), link(u"+491234567890"_qs) };
        // A leading zero followed by digit groups joined by dashes is linked whole.
        QTest::newRow("zero and groups") << u"0171-555-12"_qs << Elements { link(u"0171-555-12"_qs) };
        QTest::newRow("zero and three digits") << u"0123"_qs << Elements { link(u"0123"_qs) };
        // Punctuation after the address, here "!", is left out of the link.
        QTest::newRow("simple e-mail") << u"mail anna@mail.example.org!"_qs
                                       << Elements { plain(u"mail "_qs), link(u"anna@mail.example.org"_qs),
                                              plain(u"!"_qs) };
        // A dot before the "@" splits the e-mail: the dotted name and the host are linked
        // separately, with the "@" left as a plain run.
        QTest::newRow("dotted name before the at sign")
            << u"anna.smith@host.org"_qs << Elements { link(u"anna.smith"_qs), plain(u"@"_qs), link(u"host.org"_qs) };
        // The single blank between two links is a one-character plain run.
        QTest::newRow("touching links") << u"a.io b.io"_qs
                                        << Elements { link(u"a.io"_qs), plain(u" "_qs), link(u"b.io"_qs) };
        // Two adjacent links produce no empty plain run between them; the second link starts at
        // the "!".
        QTest::newRow("link right after a link leaves no empty run")
            << u"a.io!@x.io"_qs << Elements { link(u"a.io"_qs), link(u"!@x.io"_qs) };
        // Forty dots after "a@" with no host name: the string must end as one plain run.
        const QString dots = u"a@"_qs + QString(40, u'.') + u"!"_qs;
        QTest::newRow("dots after an at sign end without a link") << dots << Elements { plain(dots) };
        QTest::newRow("dotted domain") << u"x@a.b.c!"_qs << Elements { link(u"x@a.b.c"_qs), plain(u"!"_qs) };
        // A non-breaking space ends the address just as an ordinary blank does.
        QTest::newRow("non-breaking space ends an e-mail")
            << u"x@y.com\u00A0z"_qs << Elements { link(u"x@y.com"_qs), plain(u"\u00A0z"_qs) };
    }

    void splitsTextIntoRunsAndLinks()
    {
        QFETCH(QString, text);
        QFETCH(Elements, expected);
        // The whole list is compared, so the count, kind and text of every run must match.
        QCOMPARE(generateElements(text), expected);
    }

    void linksBecomeAnchorsThatMapBackToTheirText()
    {
        const Elements elements = generateElements(u"<b> mail me at a@b.io or\nsee x.io/a?b=1&c"_qs);
        const QString html = toLinkedHtml(elements);
        // Markup in the text is escaped, the output is wrapped in a pre-wrap span, and the
        // anchor's href is the run's index.
        QVERIFY(html.startsWith(u"<span style=\"white-space:pre-wrap\">&lt;b&gt; mail me at <a href=\"link:1\" "_qs
                                u"style=\"color:#1565C0;text-decoration:none\">a@b.io</a>"_qs));
        QVERIFY(html.endsWith(u"</span>"_qs));
        QVERIFY(html.contains(u"<br>"_qs));
        QVERIFY(html.contains(u"x.io/a?b=1&amp;c</a>"_qs));
        QCOMPARE(linkTextAt(elements, u"link:1"_qs), u"a@b.io"_qs);
        // linkTextAt returns the raw text, with "&" unescaped, not the HTML form.
        QCOMPARE(linkTextAt(elements, u"link:3"_qs), u"x.io/a?b=1&c"_qs);
        QVERIFY(linkTextAt(elements, u"link:0"_qs).isNull()); // a plain run
        QVERIFY(linkTextAt(elements, u"link:99"_qs).isNull());
        // A null string comes back for a plain run's index, an index past the list, and any href
        // not of the "link:N" form.
        QVERIFY(linkTextAt(elements, u"https://evil"_qs).isNull());
    }

    // The long-press threshold lies between 509 and 510 ms of holding. A secondary button never
    // opens a link, however short the press.
    void onlyAShortPrimaryPressOpensALink_data()
    {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<qint64>("heldMs");
        QTest::addColumn<bool>("opens");
        QTest::newRow("click") << true << qint64 { 80 } << true;
        QTest::newRow("held just under the long press") << true << qint64 { 509 } << true;
        QTest::newRow("long press cancels") << true << qint64 { 510 } << false;
        QTest::newRow("secondary button") << false << qint64 { 50 } << false;
    }

    void onlyAShortPrimaryPressOpensALink()
    {
        QFETCH(bool, primary);
        QFETCH(qint64, heldMs);
        QFETCH(bool, opens);
        LinkPressTracker tracker;
        tracker.press(primary, 1000);
        QCOMPARE(tracker.release(1000 + heldMs), opens);
        QVERIFY(!tracker.release(1000 + heldMs)); // one click opens once
    }
};

QTEST_GUILESS_MAIN(TestAutoLink)
#include "tst_auto_link.moc"
