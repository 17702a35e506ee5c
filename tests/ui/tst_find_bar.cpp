/*
 * Tests the in-conversation find bar of DetailPageController and the rich-text helpers behind it:
 * matches marked inside linked HTML, the find field's keys, the bar's ownership of its search,
 * marks on file names and captions, and dropping the search when the conversation changes. Marked
 * HTML is loaded into a CountingDocument and read back as fragments. Each fragment records its
 * text, whether its background is the palette's search mark, and its anchor, so tests compare what
 * would be drawn rather than raw markup. settle() pumps events and the fixture clock so queued
 * changes and the search's slices finish before asserting.
 */
#include "fakes/session_fixture.h"
#include "pages/detail_page_controller.h"
#include "rules/emoji_images.h"
#include "rules/file_kinds.h"
#include "rules/message_row.h"
#include "rules/palette.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace vexora;
using namespace vexora::test;
using namespace std::chrono_literals;

namespace {

// A document that counts what its markup asks it to load (an image, a style sheet) and loads none.
class CountingDocument : public QTextDocument {
public:
    // Incremented once for each resource the HTML requests; tests expect it to stay at 0.
    int loads = 0;

protected:
    QVariant loadResource(int, const QUrl&) override
    {
        ++loads;
        return {};
    }
};

struct Fragment {
    QString text;
    // True when the fragment's background equals the palette's searchMark.
    bool marked = false;
    // The fragment's anchor href, empty outside links; tests compare it with values such as
    // link:1.
    QString anchor;
};

QList<Fragment> fragmentsOf(const QTextDocument& document)
{
    QList<Fragment> fragments;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // An emoji is drawn as its image.
            const QString emoji = format.isImageFormat() ? emojiOfImageUrl(format.toImageFormat().name()) : QString();
            const Fragment fragment { emoji.isEmpty() ? it.fragment().text() : emoji,
                format.background().color() == currentPalette().searchMark, format.anchorHref() };
            // Neighbouring images split what reads as one run.
            if (!emoji.isEmpty() && !fragments.isEmpty() && fragments.last().marked == fragment.marked
                && fragments.last().anchor == fragment.anchor) {
                // Only an emoji joins a previous fragment, and only one with the same mark and
                // anchor, so two adjacent marked emoji read as one string. A text fragment always
                // starts a new entry.
                fragments.last().text += fragment.text;
            } else {
                fragments.append(fragment);
            }
        }
    }
    return fragments;
}

double luminance(const QColor& colour)
{
    // sRGB relative luminance: each channel is linearized (values up to 0.03928 are divided by
    // 12.92, others raised to the power 2.4) and then weighted 0.2126, 0.7152 and 0.0722.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

MessagePtr received(qint64 time, const QString& text, const QString& sender = {})
{
    auto message = Message::create(text, time);
    message->isReceived = true;
    // A non-empty sender makes it a group message; without one, it is a contact message.
    message->isGroupMessage = !sender.isEmpty();
    message->setSenderName(sender);
    return message;
}

} // namespace

class TestFindBar : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;

    // Lets the conversation's queued changes through and runs the search's slices.
    void settle()
    {
        // Each round runs queued events, then advances the fixture clock by zero to run timers
        // already due without moving time forward.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            session_->clock.advance(0ms);
        }
    }

    static QString linkedTextAt(const DetailPageController& page, int row)
    {
        const auto* messages = page.messages();
        // LinkedTextRole holds the row's HTML. Tests look for background-color in it to tell
        // whether a mark is present.
        return messages->data(messages->index(row), MessageListModel::LinkedTextRole).toString();
    }

    // The rows whose text the view was told to draw again.
    static QList<int> changedRows(const QSignalSpy& spy)
    {
        QList<int> rows;
        for (const auto& signal : spy) {
            // dataChanged carries top-left, bottom-right and roles. Signals without LinkedTextRole
            // are skipped, and each kept signal adds every row in its range, so a row can appear
            // more than once.
            if (!signal.at(2).value<QList<int>>().contains(MessageListModel::LinkedTextRole)) {
                continue;
            }
            for (int row = signal.at(0).toModelIndex().row(); row <= signal.at(1).toModelIndex().row(); ++row) {
                rows.append(row);
            }
        }
        return rows;
    }

private slots:
    void init()
    {
        session_ = std::make_unique<SessionFixture>();
        session_->activateUnsealed();
    }
    void cleanup() { session_.reset(); }

    // What the bubble draws: the words exactly as written (emoji as their images), the marked ones
    // on the mark colour, links still whole, and nothing the markup could fetch.
    void marksInTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QString>("markedAnchor");
        QTest::newRow("plain, every match")
            << u"tea, more Tea"_qs << u"tea"_qs << QStringList { u"tea"_qs, u"Tea"_qs } << QString();
        // The query is folded, so cafe matches Café, and the mark covers the accented text as
        // written.
        QTest::newRow("accents") << u"un Café noir"_qs << u"cafe"_qs << QStringList { u"Café"_qs } << QString();
        QTest::newRow("inside a link") << u"see www.cafe-bar.com now"_qs << u"cafe"_qs << QStringList { u"cafe"_qs }
                                       << u"link:1"_qs;
        QTest::newRow("a link across the mark's end")
            << u"go www.abc.de"_qs << u"go www"_qs << QStringList { u"go "_qs, u"www"_qs } << QString();
        QTest::newRow("emoji: the skin-toned thumb is another cluster")
            << u"👍🏽 then 👍"_qs << u"👍"_qs << QStringList { u"👍"_qs } << QString();
        QTest::newRow("across emoji") << u"a 🍰🍵 b"_qs << u"🍰🍵"_qs << QStringList { u"🍰🍵"_qs } << QString();
        QTest::newRow("entity stays whole")
            << u"fish & chips"_qs << u"& c"_qs << QStringList { u"& c"_qs } << QString();
        QTest::newRow("hostile markup is text")
            << u"<img src=http://127.0.0.1:1/x>"_qs << u"img src"_qs << QStringList { u"img src"_qs } << QString();
        QTest::newRow("line breaks") << u"one\ntwo"_qs << u"two"_qs << QStringList { u"two"_qs } << QString();
    }

    void marksInTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QStringList, marked);
        QFETCH(QString, markedAnchor);
        // The query is folded before findMatches, and markedLinkedHtml applies the matches to the
        // linked HTML.
        const QString html = markedLinkedHtml(text, findMatches(text, foldForSearch(query)));
        CountingDocument document;
        document.setHtml(html);
        // Stripping the HTML must give back the original text, so marking neither alters nor drops
        // characters.
        QCOMPARE(plainTextOfRichText(html), text);
        QCOMPARE(document.loads, 0);
        QStringList shownMarked;
        for (const Fragment& fragment : fragmentsOf(document)) {
            if (fragment.marked) {
                shownMarked.append(fragment.text);
                if (!markedAnchor.isEmpty()) {
                    QCOMPARE(fragment.anchor, markedAnchor);
                }
            }
        }
        QCOMPARE(shownMarked, marked);
        // Every img tag in the output must carry an emoji image URL, so no other image source
        // survives.
        QCOMPARE(html.count(u"<img"_qs), html.count(u"<img src=\"image://emoji/"_qs)); // only emoji images
    }

    void withoutMarksTheTextIsAsBefore()
    {
        const QString text = u"mail a@b.cd or www.x.org"_qs;
        // With no matches, the result equals the plain linked HTML in the palette's link colour.
        QCOMPARE(markedLinkedHtml(text, {}), toLinkedHtml(generateElements(text), currentPalette().link.name()));
        // A mark in a link keeps the link's anchor, so the pointer still underlines it.
        const QString marked = markedLinkedHtml(text, findMatches(text, u"x.org"_qs));
        // Hovering link:3 produces exactly one underline, showing that the marked part still
        // carries its link's anchor.
        QCOMPARE(withHoveredLink(marked, u"link:3"_qs).count(u"text-decoration:underline"_qs), 1);
    }

    void markedWordsAreReadable()
    {
        const double ground = luminance(currentPalette().searchMark);
        const double words = luminance(currentPalette().onSearchMark);
        // The contrast ratio between the mark colour and the text drawn on it must be at least
        // 4.5.
        QVERIFY((std::max(ground, words) + 0.05) / (std::min(ground, words) + 0.05) >= 4.5);
    }

    void findKeys_data()
    {
        using P = DetailPageController;
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("expected");
        // Enter and keypad Enter go to the older result, Shift+Enter to the newer one, Ctrl+Enter
        // does nothing, Esc closes, and other keys stay with the field.
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << int(P::FindOlder);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << int(P::FindOlder);
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << int(P::FindNewer);
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << int(P::FindNone);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << int(P::FindClose);
        QTest::newRow("a letter is the field's") << int(Qt::Key_A) << 0 << int(P::FindNone);
    }

    void findKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QTEST(int(DetailPageController::findKeyAction(key, Qt::KeyboardModifiers(modifiers))), "expected");
    }

    // The bar's search lives while the bar is open: its hits are marked in their rows, the list
    // jumps to them with the bubble highlight, and closing takes the marks away again.
    void theBarOwnsTheSearchAndItsMarks()
    {
        auto group = Conversation::findOrCreateGroupBy(u"g"_qs, u"Team"_qs);
        // The sender text contains lunch; row 2 later shows its mark in the nickname role and
        // nothing in the name role.
        group->addOrUpdateMessage(received(1000, u"lunch at noon?"_qs, u"0123456789 ~lunchbox"_qs));
        group->addOrUpdateMessage(received(2000, u"nothing here"_qs, u"Bob"_qs));
        group->addOrUpdateMessage(received(3000, u"Lunch!"_qs, u"Bob"_qs));
        DetailPageController page;
        page.setUid(group->uid);
        settle();
        QVERIFY(!page.findBarOpen());
        QVERIFY(!linkedTextAt(page, 0).contains(u"background-color"_qs));

        QSignalSpy focus(&page, &DetailPageController::findFieldFocusRequested);
        QSignalSpy jumps(&page, &DetailPageController::jumpRequested);
        page.openFindBar();
        QVERIFY(page.findBarOpen());
        QCOMPARE(focus.count(), 1);
        QSignalSpy changed(page.messages(), &QAbstractItemModel::dataChanged);
        page.search()->setQuery(u"lunch"_qs);
        settle();
        // Two messages contain lunch. The first result is row 0, the newest, reached by one jump
        // with 0.4 as the second argument.
        QCOMPARE(page.search()->countText(), u"1 of 2"_qs);
        QCOMPARE(changedRows(changed), (QList<int> { 0, 2 })); // the middle row has no mark
        QVERIFY(linkedTextAt(page, 0).contains(u"background-color"_qs));
        QVERIFY(!linkedTextAt(page, 1).contains(u"background-color"_qs));
        const auto* messages = page.messages();
        QCOMPARE(messages->data(messages->index(2), MessageListModel::MarkedSenderNameRole).toString(), QString());
        QVERIFY(messages->data(messages->index(2), MessageListModel::MarkedSenderNicknameRole)
                    .toString()
                    .contains(u"background-color"_qs));
        QCOMPARE(jumps.count(), 1);
        QCOMPARE(jumps.last().at(0).toInt(), 0);
        QCOMPARE(jumps.last().at(1).toDouble(), 0.4);

        // Moving between results changes no mark.
        changed.clear();
        // Enter moves to the older result: from row 0 to row 2 and "2 of 2". The list highlights
        // row 2 without redrawing any mark.
        QVERIFY(page.findKeyPressed(Qt::Key_Return, Qt::NoModifier));
        QCOMPARE(page.search()->countText(), u"2 of 2"_qs);
        QCOMPARE(jumps.last().at(0).toInt(), 2);
        QCOMPARE(messages->highlightedIndex(), 2);
        QVERIFY(changedRows(changed).isEmpty());

        changed.clear();
        QSignalSpy composerFocus(&page, &DetailPageController::focusRequested);
        // Esc in the pane reports CloseFindBar, destroys the search, requests focus for the
        // composer, and redraws the same two rows to clear their marks.
        QCOMPARE(page.paneKeyPressed(Qt::Key_Escape, Qt::NoModifier), int(DetailPageController::CloseFindBar));
        QVERIFY(!page.findBarOpen());
        QVERIFY(page.search() == nullptr);
        QCOMPARE(composerFocus.count(), 1);
        QCOMPARE(changedRows(changed), (QList<int> { 0, 2 }));
        QVERIFY(!linkedTextAt(page, 0).contains(u"background-color"_qs));
        // With the bar closed, Enter in the find field is no longer handled.
        QVERIFY(!page.findKeyPressed(Qt::Key_Return, Qt::NoModifier));
    }

    // A file's name is marked as its tile shows it, cut and cleaned; a caption as a bubble text.
    void fileNamesAndCaptionsAreMarked()
    {
        auto ann = Conversation::findOrCreateContactBy(1, u"Ann"_qs, std::nullopt);
        auto file = received(1000, QString());
        file->isFile = true;
        vexora::FileData data;
        // The name holds markup characters and is longer than shownNameLength, so the shown form
        // is both cut and escaped.
        data.fileName = u"<lunch> & menu for the whole team.pdf"_qs;
        data.caption = u"Lunch?"_qs;
        file->fileData = data;
        ann->addOrUpdateMessage(file);
        DetailPageController page;
        page.setUid(ann->uid);
        page.openFindBar();
        page.search()->setQuery(u"lunch"_qs);
        settle();
        const auto* messages = page.messages();
        CountingDocument name;
        name.setHtml(messages->data(messages->index(0), MessageListModel::MarkedFileNameRole).toString());
        // The drawn name equals displayFileName at shownNameLength, and its markup characters
        // appear as text.
        QCOMPARE(name.toPlainText(), displayFileName(data.fileName, shownNameLength));
        QCOMPARE(name.loads, 0);
        QStringList marked;
        for (const Fragment& fragment : fragmentsOf(name)) {
            if (fragment.marked) {
                marked.append(fragment.text);
            }
        }
        QCOMPARE(marked, QStringList { u"lunch"_qs });
        // The caption goes through LinkedTextRole, just like a bubble's text.
        QVERIFY(linkedTextAt(page, 0).contains(u"background-color"_qs)); // the caption
        // Cut from what the tile shows, a match leaves no mark there.
        page.search()->setQuery(u"team"_qs);
        settle();
        // The message still counts as one result, yet the name role is empty, as the sender name
        // role was for row 2 above.
        QCOMPARE(page.search()->count(), 1);
        QCOMPARE(messages->data(messages->index(0), MessageListModel::MarkedFileNameRole).toString(), QString());
    }

    void anotherConversationDropsTheSearch()
    {
        auto ann = Conversation::findOrCreateContactBy(1, u"Ann"_qs, std::nullopt);
        auto bob = Conversation::findOrCreateContactBy(2, u"Bob"_qs, std::nullopt);
        ann->addOrUpdateMessage(received(1000, u"hello"_qs));
        DetailPageController page;
        page.setUid(ann->uid);
        page.openFindBar();
        QSignalSpy bar(&page, &DetailPageController::findBarChanged);
        // Changing the uid closes the open bar with exactly one findBarChanged.
        page.setUid(bob->uid);
        QVERIFY(!page.findBarOpen());
        QCOMPARE(bar.count(), 1);
        page.openFindBar(); // a fresh search, of Bob's chat
        page.search()->setQuery(u"hello"_qs);
        settle();
        // Bob's chat has no messages, so the new search reports "No messages found" rather than
        // Ann's hit.
        QCOMPARE(page.search()->countText(), u"No messages found"_qs);
    }
};

QTEST_MAIN(TestFindBar)
#include "tst_find_bar.moc"
