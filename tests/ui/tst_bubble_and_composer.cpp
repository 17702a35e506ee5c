/*
 * Unit tests for the pure rules behind the conversation view's message bubbles and composer:
 * text-and-time layout, link HTML and targets, emoji runs and images, bubble colours, pane and
 * composer keys, and list paging. Most tests are data-driven, so each *_data slot fills a table of
 * rows and the matching slot fetches one row and compares the rule's result with it. The
 * application's fonts are installed once before any test, so every measurement here uses the same
 * faces the view draws with. The helpers build the inputs: a 14-pixel font, file messages of a
 * chosen type, and a painted QTextDocument whose coloured pixels show where an emoji landed.
 */
#include "conversation/emoji_table.h"
#include "pages/detail_page_controller.h"
#include "platform/app_setup.h"
#include "rules/bubble_layout.h"
#include "rules/composer_logic.h"
#include "rules/emoji_images.h"
#include "rules/message_row.h"
#include "util/auto_link.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace vexora;

namespace {

// Set in pixels rather than points, so the measured widths do not change with the screen's
// resolution.
QFont bubbleFont()
{
    QFont font(u"Noto Sans"_qs);
    font.setPixelSize(14);
    return font;
}

// The text "fallback" is never the expected summary: the summary tests expect a word chosen by
// fileType instead.
MessagePtr fileMessage(int fileType)
{
    auto message = Message::create(u"fallback"_qs, 1);
    message->isFile = true;
    // The descriptor has to exist before its field is written through it; quoteSummaries builds a
    // file message without one separately.
    message->fileData = vexora::FileData {};
    message->fileData->fileType = fileType;
    return message;
}

// Where a document draws in colour (the emoji, not the black letters), laid out and painted at
// the bubble's text font.
struct Drawn {
    // Bounding box of the coloured pixels; it stays empty when nothing coloured was painted.
    QRect ink;
    // Laid-out document height, used to check that an emoji image does not make the line taller.
    qreal height = 0;
};

// The emoji's image is registered under the address emojiImageUrl gives, so an <img> written by
// richTextRun resolves to the real picture; HTML holding the raw emoji draws the font's glyph
// instead, which lets the two renderings be compared.
Drawn drawnDocument(const QString& html, const QString& emoji)
{
    QTextDocument document;
    document.setDefaultFont(bubbleTextFont());
    // Without a margin both renderings start at the origin, so their pixel rows and heights
    // compare directly.
    document.setDocumentMargin(0);
    document.addResource(QTextDocument::ImageResource, QUrl(emojiImageUrl(emoji)), drawEmoji(emoji, 1));
    document.setHtml(html);
    // Anything drawn outside this 200 by 60 canvas is clipped and would shrink the ink box, so the
    // test HTML must stay small.
    QImage picture(200, 60, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    document.drawContents(&painter);
    painter.end();
    QRect ink;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Grey and black pixels have equal channels, so the anti-aliased letters are ignored
            // and only the emoji counts. Example: (128,128,128) differs by 0, while a yellow
            // (255,200,0) differs by 200 between green and blue.
            if (std::abs(qRed(pixel) - qGreen(pixel)) > 40 || std::abs(qGreen(pixel) - qBlue(pixel)) > 40) {
                // Uniting with the empty rect gives the one-pixel rect, so the first coloured
                // pixel starts the box and later ones grow it.
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return { ink, document.size().height() };
}

} // namespace

class TestBubbleAndComposer : public QObject {
    Q_OBJECT

private slots:
    // Installed before any measurement; otherwise a fallback font would be measured and the blank
    // counts and widths below would not hold.
    void initTestCase() { installFonts(); }

    // A short text keeps the time on its line behind blanks that hold its place: more for a sent
    // message, whose ticks follow the time. The closing no-break space keeps the blanks from being
    // dropped at the line's end.
    void shortTextsKeepTheTimeOnTheirLine_data()
    {
        QTest::addColumn<bool>("received");
        QTest::addColumn<int>("blanks");
        QTest::newRow("received") << true << 19;
        QTest::newRow("sent") << false << 22;
    }

    void shortTextsKeepTheTimeOnTheirLine()
    {
        QFETCH(bool, received);
        QFETCH(int, blanks);
        // 400 pixels is far wider than "ok", so the padded time must fit on its line: "ok", then
        // 19 or 22 spaces, then U+202F.
        const TextTimeLayout layout = layoutTextWithTime(u"ok"_qs, received, bubbleFont(), 400);
        QVERIFY(!layout.timeOnOwnLine);
        QCOMPARE(layout.shownText, u"ok"_qs + QString(blanks, u' ') + QChar(0x202F));
    }

    void aFullLastLineSendsTheTimeBelow()
    {
        // Two lines whose last one is filled to the edge: the trailer cannot join it.
        const QFont font = bubbleFont();
        QString text = u"first line that wraps"_qs;
        // 10'000 acts as an unlimited width, giving the one-line width of the text.
        const qreal width = paragraphSize(text, font, 10'000).width();
        while (paragraphSize(text + u"x"_qs, font, 10'000).width() <= width * 1.0) {
            text += u"x"_qs;
        }
        // The space is where the layout breaks, so with width + 1 each copy of text fills one
        // line; the expected result only appends a newline instead of padding.
        const QString twoLines = text + u" "_qs + text;
        const TextTimeLayout layout = layoutTextWithTime(twoLines, true, font, width + 1);
        QVERIFY(layout.timeOnOwnLine);
        QCOMPARE(layout.shownText, twoLines + u"\n"_qs);

        // The same two lines with a short last line keep the trailer.
        const TextTimeLayout roomy = layoutTextWithTime(text + u" ab"_qs, true, font, width + 1);
        QVERIFY(!roomy.timeOnOwnLine);
    }

    // The text view reads the generated HTML through the rich-text parser: every link run must
    // come out bright blue and not underlined, the plain runs untouched.
    // Links are blue and carry no underline, except the one under the pointer (anchor "link:<i>").
    void linksAreBlueAndUnderlinedOnlyWhenHovered_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hovered");
        QTest::addColumn<QString>("underlined");
        QTest::addColumn<int>("links");
        // generateElements alternates plain runs and links in this text: "see " is element 0, x.io
        // is 1, the phone number 3 and the address 5.
        const QString three = u"see x.io, call +4915112345678 or mail a@b.io"_qs;
        QTest::newRow("no pointer") << three << QString() << QString() << 3;
        QTest::newRow("over the address") << three << u"link:1"_qs << u"x.io"_qs << 3;
        QTest::newRow("over the phone number") << three << u"link:3"_qs << u"+4915112345678"_qs << 3;
        // Element 0 is a plain run, so naming it underlines nothing.
        QTest::newRow("over plain text") << three << u"link:0"_qs << QString() << 3;
        // A full address matches no "link:<i>" anchor, so no run is underlined.
        QTest::newRow("a foreign anchor") << three << u"https://x.io"_qs << QString() << 3;
        // Elements 0 to 12, links at the even ones: "link:1" must not take "link:10".
        QTest::newRow("one digit is not a longer anchor")
            << u"a.io b.io c.io d.io e.io f.io g.io"_qs << u"link:1"_qs << QString() << 7;
    }

    void linksAreBlueAndUnderlinedOnlyWhenHovered()
    {
        QFETCH(QString, text);
        QFETCH(QString, hovered);
        QFETCH(QString, underlined);
        QTextDocument document;
        // The same pipeline the view uses: elements to linked HTML, then the hovered anchor's run
        // is marked.
        document.setHtml(withHoveredLink(toLinkedHtml(generateElements(text)), hovered));
        int links = 0;
        QString underlinedText;
        // Each fragment is a run with a single character format; the expected counts assume each
        // link comes out as one fragment.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.fontUnderline()) {
                    underlinedText += it.fragment().text();
                }
                if (format.isAnchor()) {
                    ++links;
                    // linkColorName is a UTF-16 constant, so it is turned into a QString before
                    // parsing as a colour.
                    QCOMPARE(format.foreground().color(), QColor(QString::fromUtf16(linkColorName)));
                } else {
                    // Plain runs must not take the link colour by accident.
                    QVERIFY(format.foreground().color() != QColor(QString::fromUtf16(linkColorName)));
                }
            }
        }
        QTEST(links, "links");
        QCOMPARE(underlinedText, underlined);
    }

    void bubbleLooks_data()
    {
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("minimumWidth");
        // The highlighted colours are translucent, with alpha 0.4 for sent and 0.24 for received;
        // the minimum width depends only on the direction.
        QTest::newRow("sent") << false << false << QColor(0xDC, 0xF8, 0xC6) << 110.0;
        QTest::newRow("sent, highlighted") << false << true << QColor::fromRgbF(0.38f, 0.49f, 0.55f, 0.4f) << 110.0;
        QTest::newRow("received") << true << false << QColor(Qt::white) << 10.0;
        QTest::newRow("received, highlighted") << true << true << QColor::fromRgbF(1, 1, 1, 0.24f) << 10.0;
    }

    void bubbleLooks()
    {
        QFETCH(bool, received);
        QFETCH(bool, highlighted);
        QTEST(bubbleColor(received, highlighted), "color");
        QTEST(bubbleMinimumWidth(received), "minimumWidth");
    }

    void quotesAreAtLeast200Wide()
    {
        // A short quote is widened to the 200 floor; 120 characters exceed it but stay within the
        // 500 passed as the limit.
        QCOMPARE(quoteBoxWidth(u"hi"_qs, bubbleFont(), 500), 200.0);
        const QString longer(120, u'w');
        QVERIFY(quoteBoxWidth(longer, bubbleFont(), 500) > 200.0);
        QVERIFY(quoteBoxWidth(longer, bubbleFont(), 500) <= 500.0);
    }

    void quoteSummaries()
    {
        // Types 0 and 1 give Image and Video, and type 7 gets the generic word File; none of them
        // falls back to the message text.
        QCOMPARE(getTextMessage(*fileMessage(0)), u"Image"_qs);
        QCOMPARE(getTextMessage(*fileMessage(1)), u"Video"_qs);
        QCOMPARE(getTextMessage(*fileMessage(7)), u"File"_qs);
        // getTextMessage folds a line break into a space.
        QCOMPARE(getTextMessage(*Message::create(u"two\nlines"_qs, 1)), u"two lines"_qs);
        auto noDescriptor = Message::create(u"x"_qs, 1);
        noDescriptor->isFile = true;
        // A file message with no descriptor still previews as File, and replyPreviewText keeps
        // line breaks, unlike getTextMessage.
        QCOMPARE(replyPreviewText(*noDescriptor), u"File"_qs);
        QCOMPARE(replyPreviewText(*Message::create(u"keep\nme"_qs, 1)), u"keep\nme"_qs);
    }

    void senderNames_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QStringList>("parts");
        // splitSenderName returns a number part and a nickname part; a name that does not fit that
        // pattern comes back whole with an empty second part.
        QTest::newRow("plain name") << u"Ann Lee"_qs << QStringList { u"Ann Lee"_qs, QString() };
        QTest::newRow("number and nickname") << u"0123456789 ~bob"_qs << QStringList { u"0123456789"_qs, u"~bob"_qs };
        QTest::newRow("surroundings dropped")
            << u"x 0123456789  ~bo_b7 y"_qs << QStringList { u"0123456789"_qs, u"~bo_b7"_qs };
        // Ten digits count as the number and nine do not, so this sender stays whole.
        QTest::newRow("nine digits") << u"012345678 ~bob"_qs << QStringList { u"012345678 ~bob"_qs, QString() };
    }

    void senderNames()
    {
        QFETCH(QString, sender);
        QFETCH(QStringList, parts);
        QCOMPARE(splitSenderName(sender), parts);
    }

    void linkTargets_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        // A schemeless address gets https, a kept http or https scheme is left alone, phone
        // numbers become tel: with or without dashes, and only a real e-mail address becomes
        // mailto:.
        QTest::newRow("no scheme") << u"vexora.io/a"_qs << u"https://vexora.io/a"_qs;
        QTest::newRow("with https") << u"https://a.io"_qs << u"https://a.io"_qs;
        QTest::newRow("with http") << u"http://a.io"_qs << u"http://a.io"_qs;
        QTest::newRow("phone number") << u"+491234567890"_qs << u"tel:+491234567890"_qs;
        QTest::newRow("phone number with dashes") << u"0170-123-4567"_qs << u"tel:0170-123-4567"_qs;
        QTest::newRow("e-mail address") << u"ann.lee@mail.example.org"_qs << u"mailto:ann.lee@mail.example.org"_qs;
        QTest::newRow("web address with an @ in its path") << u"a.io/@ann"_qs << u"https://a.io/@ann"_qs;
        // The trailing space and U+202F, the closing character of the time padding, are trimmed
        // from the target.
        QTest::newRow("trailer trimmed") << u"a.io/x \u202F"_qs << u"https://a.io/x"_qs;
    }

    void linkTargets()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QCOMPARE(linkTarget(link).toString(), target);
    }

    void hoverActionsAndStatusColours()
    {
        auto message = Message::create(u"m"_qs, 1);
        // Hover actions show for a plain message and are hidden while it is pending or has type
        // -14.
        QVERIFY(showsHoverActions(*message));
        message->isPending = true;
        QVERIFY(!showsHoverActions(*message));
        message->isPending = false;
        message->type = -14;
        QVERIFY(!showsHoverActions(*message));
        // Types -3 and -6 share one card colour and type 0 gets another, compared as 32-bit ARGB
        // values.
        QCOMPARE(statusCardColor(-3), 0xFFFEF3C5u);
        QCOMPARE(statusCardColor(-6), 0xFFFEF3C5u);
        QCOMPARE(statusCardColor(0), 0xFFE1F3FBu);
    }

    void paneKeys_data()
    {
        using P = DetailPageController;
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("emoji");
        QTest::addColumn<bool>("reply");
        QTest::addColumn<bool>("messageInfo");
        QTest::addColumn<bool>("infoPanel");
        QTest::addColumn<int>("expected");
        const int none = Qt::NoModifier;
        // Paging works whatever is open; with Shift, or End without Control, the key is left to
        // the text field.
        QTest::newRow("page up") << int(Qt::Key_PageUp) << none << true << true << true << true << int(P::OlderPage);
        QTest::newRow("page down") << int(Qt::Key_PageDown) << none << false << false << false << false
                                   << int(P::NewerPage);
        QTest::newRow("shift page up: the field's selection")
            << int(Qt::Key_PageUp) << int(Qt::ShiftModifier) << false << false << false << false << int(P::NoAction);
        QTest::newRow("ctrl end") << int(Qt::Key_End) << int(Qt::ControlModifier) << false << false << false << false
                                  << int(P::Newest);
        QTest::newRow("end alone: the field's")
            << int(Qt::Key_End) << none << false << false << false << false << int(P::NoAction);
        QTest::newRow("esc: picker first")
            << int(Qt::Key_Escape) << none << true << true << true << true << int(P::CloseEmojiPicker);
        QTest::newRow("esc: then the reply")
            << int(Qt::Key_Escape) << none << false << true << true << true << int(P::CloseReply);
        QTest::newRow("esc: then message info")
            << int(Qt::Key_Escape) << none << false << false << true << true << int(P::CloseMessageInfo);
        QTest::newRow("esc: then the info panel")
            << int(Qt::Key_Escape) << none << false << false << false << true << int(P::CloseInfoPanel);
        // Escape closes only the first open pane in that order, one per press, and does nothing
        // when all are closed.
        QTest::newRow("esc with nothing open")
            << int(Qt::Key_Escape) << none << false << false << false << false << int(P::NoAction);
        QTest::newRow("other keys") << int(Qt::Key_A) << none << true << true << true << true << int(P::NoAction);
    }

    void paneKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, emoji);
        QFETCH(bool, reply);
        QFETCH(bool, messageInfo);
        QFETCH(bool, infoPanel);
        QTEST(int(DetailPageController::paneKeyAction(
                  key, Qt::KeyboardModifiers(modifiers), { emoji, reply, messageInfo, infoPanel })),
            "expected");
    }

    void pagesStayInTheList_data()
    {
        QTest::addColumn<qreal>("contentY");
        QTest::addColumn<int>("pages");
        QTest::addColumn<qreal>("expected");
        // A view 500 high over positions -100 .. 2000.
        QTest::newRow("a page older") << 1000.0 << -1 << 550.0;
        // Each row moves 450 from contentY: 1000 - 450 = 550 and 1000 + 450 = 1450. At the ends
        // the result is clamped: 200 - 450 = -250 becomes the lower bound -100, and 1800 + 450 =
        // 2250 becomes 2000.
        QTest::newRow("a page newer") << 1000.0 << 1 << 1450.0;
        QTest::newRow("not past the oldest") << 200.0 << -1 << -100.0;
        QTest::newRow("not past the newest") << 1800.0 << 1 << 2000.0;
    }

    void pagesStayInTheList()
    {
        QFETCH(qreal, contentY);
        QFETCH(int, pages);
        // pagedContentY is called on a const controller, so it cannot depend on state changed by
        // earlier calls.
        const DetailPageController controller;
        QTEST(controller.pagedContentY(contentY, 500, -100, 2000, pages), "expected");
    }

    void composerKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("sends");
        // Enter and Ctrl+Enter send; Shift, Alt and the keypad's Enter do not.
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
        QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << false;
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
        QTest::newRow("a letter") << int(Qt::Key_A) << 0 << false;
    }

    void composerKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, sends);
        QCOMPARE(composerKeyAction(key, Qt::KeyboardModifiers(modifiers)) == ComposerKey::Send, sends);
    }

    // An emoji is a whole grapheme cluster the text font lacks: one image for a skin-toned,
    // joined or flag sequence, none for what the text font draws itself (a keycap's digit, ©,
    // other scripts). Its image's name leads back to it, and the rich text copies as the text.
    void emojiSequencesBecomeOneImageEach_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("emoji");
        // The markup-like text yields no run, and the round trip below must give back its
        // ampersand and tags literally.
        QTest::newRow("plain") << u"just words & <b>markup</b>"_qs << QStringList {};
        QTest::newRow("one") << u"See you \U0001F44B"_qs << QStringList { u"\U0001F44B"_qs };
        QTest::newRow("skin tone") << u"\U0001F44D\U0001F3FD ok"_qs << QStringList { u"\U0001F44D\U0001F3FD"_qs };
        QTest::newRow("joined family") << u"\U0001F468\u200D\U0001F469\u200D\U0001F467!"_qs
                                       << QStringList { u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs };
        // Adjacent regional-indicator pairs form two flags, not one run.
        QTest::newRow("flags side by side") << u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"_qs
                                            << QStringList { u"\U0001F1E9\U0001F1EA"_qs, u"\U0001F1EB\U0001F1F7"_qs };
        // The bare heart counts as an emoji even without the presentation selector.
        QTest::newRow("presentation selector and bare heart")
            << u"\u2764\uFE0F and \u2764"_qs << QStringList { u"\u2764\uFE0F"_qs, u"\u2764"_qs };
        // A repeated emoji gives one run per copy, and the line break belongs to neither.
        QTest::newRow("same emoji twice, line break")
            << u"\U0001F600\U0001F600\nnext"_qs << QStringList { u"\U0001F600"_qs, u"\U0001F600"_qs };
        QTest::newRow("keycap, copyright, other scripts stay text")
            << u"1\uFE0F\u20E3 \u00A9 \u05E9\u05DC\u05D5\u05DD \u6F22\u5B57"_qs << QStringList {};
    }
    void emojiSequencesBecomeOneImageEach()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, emoji);
        QStringList found;
        for (const EmojiRun& run : emojiRuns(text)) {
            // Runs are start and length in UTF-16 units, so mid() returns whole sequences,
            // surrogate pairs included.
            found.append(text.mid(run.start, run.length));
        }
        QCOMPARE(found, emoji);
        for (const QString& one : emoji) {
            QCOMPARE(emojiOfImageUrl(emojiImageUrl(one)), one);
        }
        const QString html = richTextRun(text);
        QCOMPARE(html.count(u"<img "_qs), emoji.size());
        QCOMPARE(html.count(u"<img src=\"image://emoji/"_qs), emoji.size());
        QCOMPARE(plainTextOfRichText(html), text);
    }

    // Only names this side writes lead to an emoji: nothing else is drawn from an image address.
    void onlyEmojiNamesLeadToAnEmoji()
    {
        // The key is the lowercase hex code points joined by hyphens.
        QCOMPARE(emojiImageKey(u"\U0001F44B\U0001F3FD"_qs), u"1f44b-1f3fd"_qs);
        // Rejected: empty, non-hex, a stray hyphen, uppercase, a leading zero, a surrogate value,
        // a value past the last code point, a two-digit value, path characters, and seventeen
        // joined parts.
        const QStringList notNames { {}, u"zz"_qs, u"1f44b-"_qs, u"-1f44b"_qs, u"1F44B"_qs, u"01f44b"_qs, u"d83d"_qs,
            u"110000"_qs, u"1f"_qs, u"1f44b/../x"_qs, QStringList(17, u"1f44b"_qs).join(u'-') };
        for (const QString& name : notNames) {
            QVERIFY2(emojiOfImageKey(name).isEmpty(), qPrintable(name));
        }
        // Only the emoji provider's addresses lead back; a valid key under another provider or
        // host gives an empty string.
        QVERIFY(emojiOfImageUrl(u"image://thumbnail/1f44b"_qs).isEmpty());
        QVERIFY(emojiOfImageUrl(u"http://127.0.0.1:1/1f44b"_qs).isEmpty());
    }

    // A copy reads each emoji image as its emoji; a text's own U+FFFC and any other image stay.
    void copiesReadImagesAsTheirEmoji()
    {
        // A literal U+FFFC from the text, a foreign thumbnail image and two emoji images: the
        // foreign image copies as U+FFFC and each emoji image as its emoji.
        const QString html = richTextRun(u"a \uFFFC "_qs) + u"<img src=\"image://thumbnail/x\"> "_qs
            + richTextRun(u"\U0001F44B\U0001F44B"_qs);
        QCOMPARE(plainTextOfRichText(html), u"a \uFFFC \uFFFC \U0001F44B\U0001F44B"_qs);
    }

    // The image draws the emoji on the rows and columns the glyph would take, and the line stays
    // as tall as a line of letters.
    void emojiImagesTakeTheGlyphsPlace_data()
    {
        QTest::addColumn<QString>("emoji");
        QTest::newRow("face") << u"\U0001F600"_qs;
        QTest::newRow("skin tone") << u"\U0001F44B\U0001F3FD"_qs;
        QTest::newRow("flag") << u"\U0001F1E9\U0001F1EA"_qs;
    }
    void emojiImagesTakeTheGlyphsPlace()
    {
        QFETCH(QString, emoji);
        // pre-wrap keeps the space after "gy"; g and y reach below the baseline, so the compared
        // height includes the letters' descent.
        const QString open = u"<span style=\"white-space:pre-wrap\">"_qs;
        const Drawn glyph = drawnDocument(open + u"gy "_qs + emoji + u"</span>"_qs, emoji);
        const Drawn image = drawnDocument(open + u"gy "_qs + richTextRun(emoji) + u"</span>"_qs, emoji);
        // Height and vertical extent must match exactly, while the horizontal edges may differ by
        // one pixel.
        QCOMPARE(image.height, glyph.height);
        QCOMPARE(image.ink.top(), glyph.ink.top());
        QCOMPARE(image.ink.bottom(), glyph.ink.bottom());
        QVERIFY(!glyph.ink.isEmpty());
        QVERIFY2(
            std::abs(image.ink.left() - glyph.ink.left()) <= 1 && std::abs(image.ink.right() - glyph.ink.right()) <= 1,
            qPrintable(u"%1..%2 against %3..%4"_qs.arg(image.ink.left())
                           .arg(image.ink.right())
                           .arg(glyph.ink.left())
                           .arg(glyph.ink.right())));
    }

    // A text with emoji is measured as wide as its rich text draws it, so the room kept for the
    // time holds however many emoji come before it.
    void textsWithEmojiMeasureAsDrawn()
    {
        // Three identical emoji, a skin-toned one and a flag, so any per-emoji width error adds
        // up.
        const QString text = u"party \U0001F389\U0001F389\U0001F389 \U0001F44D\U0001F3FD \U0001F1E9\U0001F1EA"_qs;
        QTextDocument drawn;
        drawn.setDefaultFont(bubbleTextFont());
        drawn.setDocumentMargin(0);
        drawn.setHtml(u"<span style=\"white-space:pre-wrap\">"_qs + richTextRun(text) + u"</span>"_qs);
        // Exact comparison: the plain-text measure must equal the rich-text document's ideal
        // width.
        QCOMPARE(paragraphSize(text, bubbleTextFont(), 1000).width(), drawn.idealWidth());
    }

    void theEmojiTableFollowsUnicodesList()
    {
        const auto& groups = emojiGroups();
        // Groups keep the list's order, from Smileys & Emotion to Flags.
        QCOMPARE(groups.first().name, u"Smileys & Emotion"_qs);
        QCOMPARE(groups.first().emojis.first(), u"\U0001F600"_qs);
        QCOMPARE(groups.last().name, u"Flags"_qs);
        qsizetype total = 0;
        for (const auto& group : groups) {
            // No group named Component may appear among the groups offered.
            QVERIFY(group.name != u"Component"_qs);
            total += group.emojis.size();
        }
        // The total is printed on failure to show how far short it fell.
        QVERIFY2(total > 3000, qPrintable(QString::number(total)));
        // Sequences stay whole: a family joined by zero-width joiners is one entry.
        QVERIFY(groups[1].emojis.contains(u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs));
    }

    void composerTextRules()
    {
        // canSend rejects empty and whitespace-only text; appendEmoji adds a space after the
        // emoji; textToSend trims outer whitespace and line breaks but keeps the inner double
        // space.
        QVERIFY(!canSend(QString()));
        QVERIFY(!canSend(u"  \n\t "_qs));
        QVERIFY(canSend(u" a "_qs));
        QCOMPARE(appendEmoji(u"hi"_qs, u"🙂"_qs), u"hi🙂 "_qs);
        QCOMPARE(textToSend(u"\n  two  words \n"_qs), u"two  words"_qs);
        QVERIFY(textToSend(u"   "_qs).isEmpty());
    }
};

// With QGuiApplication included, QTEST_MAIN creates a GUI application, which the font installation
// and the painting into QImage need.
QTEST_MAIN(TestBubbleAndComposer)
#include "tst_bubble_and_composer.moc"
