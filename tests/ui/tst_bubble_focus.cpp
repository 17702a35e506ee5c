/*
 * Checks three rules for moving keyboard focus among message bubbles: which action a key pressed
 * on a focused bubble maps to, which keys pressed in the composer hand focus to the bubbles, and
 * which row a move lands on. Each check is data-driven: a `_data` slot builds named rows and its
 * paired slot fetches one row and compares a single call's result. Lists are written as pattern
 * strings whose index 0 is the newest row, and `rowsOf` turns a pattern into the row predicate
 * that `bubbleFocusTarget` takes.
 */
#include "rules/bubble_focus.h"

#include <QList>
#include <QTest>

using namespace vexora;

// Registering both types lets them be stored in QTest data columns and compared by QCOMPARE.
Q_DECLARE_METATYPE(vexora::BubbleKey)
Q_DECLARE_METATYPE(vexora::FocusedBubble)

namespace {

// A list drawn from a pattern, newest first: 'b' a bubble, 'c' a card (the unread divider, a
// status line), '-' a row that takes no room.
IsBubbleRow rowsOf(const QString& pattern)
{
    // A row outside the pattern counts as no bubble, including negative rows and every row of an
    // empty pattern, so probing past either end reads false instead of indexing out of range.
    return [pattern](int row) { return row >= 0 && row < pattern.size() && pattern.at(row) == u'b'; };
}

// All four flags set, so a row that still expects None shows the key itself is refused, not
// something the bubble lacks.
constexpr FocusedBubble everything { true, true, true, true };
// All four flags cleared; paired with keys that need none of them (arrows, Esc), or with keys
// whose action must then be refused.
constexpr FocusedBubble nothing { false, false, false, false };

} // namespace

class TestBubbleFocus : public QObject {
    Q_OBJECT

private slots:
    void keys_data()
    {
        // Keys and modifiers go in as plain ints and are rebuilt into Qt types in keys().
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<FocusedBubble>("bubble");
        QTest::addColumn<BubbleKey>("expected");
        // The modifier flags are kept as ints so they fit the int column.
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        const int alt = Qt::AltModifier;
        const int keypad = Qt::KeypadModifier;
        // The plain arrows and Home/End map to moves even with every flag cleared, so moving never
        // depends on what the bubble offers.
        QTest::newRow("Up") << int(Qt::Key_Up) << none << nothing << BubbleKey::Older;
        QTest::newRow("Down") << int(Qt::Key_Down) << none << nothing << BubbleKey::Newer;
        QTest::newRow("Home") << int(Qt::Key_Home) << none << nothing << BubbleKey::Oldest;
        QTest::newRow("End") << int(Qt::Key_End) << none << nothing << BubbleKey::Newest;
        // The window's conversation switching and the pane's paging stay theirs.
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << alt << everything << BubbleKey::None;
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << alt << everything << BubbleKey::None;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << none << everything << BubbleKey::None;
        // A modifier on a move key yields None even with every flag set, leaving that combination
        // to other handlers.
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << ctrl << everything << BubbleKey::None;
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << none << everything << BubbleKey::OpenMenu;
        // Shift+F10 is a second way to open the menu, but F10 without Shift is not.
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << shift << everything << BubbleKey::OpenMenu;
        QTest::newRow("F10 alone") << int(Qt::Key_F10) << none << everything << BubbleKey::None;
        // With every flag cleared the menu key yields None, so opening the menu depends on a flag.
        QTest::newRow("Menu key, withdrawn") << int(Qt::Key_Menu) << none << nothing << BubbleKey::None;
        QTest::newRow("Enter on a quote") << int(Qt::Key_Return) << none << everything << BubbleKey::JumpToQuote;
        // Keypad Enter arrives with KeypadModifier and still jumps, so that modifier does not
        // count as a real one.
        QTest::newRow("keypad Enter on a quote")
            << int(Qt::Key_Enter) << keypad << everything << BubbleKey::JumpToQuote;
        QTest::newRow("Enter without a quote") << int(Qt::Key_Return) << none << nothing << BubbleKey::None;
        // Shift on Enter is enough to refuse the jump.
        QTest::newRow("Shift+Enter on a quote") << int(Qt::Key_Return) << shift << everything << BubbleKey::None;
        QTest::newRow("R") << int(Qt::Key_R) << none << everything << BubbleKey::Reply;
        // Reply takes R with or without Ctrl, while Copy below needs Ctrl.
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << ctrl << everything << BubbleKey::Reply;
        QTest::newRow("Ctrl+R, no reply possible") << int(Qt::Key_R) << ctrl << nothing << BubbleKey::None;
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << everything << BubbleKey::Copy;
        // Ctrl+Insert is a second copy key.
        QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << ctrl << everything << BubbleKey::Copy;
        QTest::newRow("Ctrl+C, no words") << int(Qt::Key_C) << ctrl << nothing << BubbleKey::None;
        QTest::newRow("C alone") << int(Qt::Key_C) << none << everything << BubbleKey::None;
        // Esc leaves for the composer with every flag cleared.
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << nothing << BubbleKey::LeaveToComposer;
        // Tab and Shift+Tab yield None so focus goes on along the normal Tab order.
        QTest::newRow("Tab goes on along the Tab order") << int(Qt::Key_Tab) << none << everything << BubbleKey::None;
        QTest::newRow("Shift+Tab too") << int(Qt::Key_Backtab) << shift << everything << BubbleKey::None;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(FocusedBubble, bubble);
        QFETCH(BubbleKey, expected);
        QCOMPARE(bubbleKeyAction(key, Qt::KeyboardModifiers(modifiers), bubble), expected);
    }

    void fromTheComposer_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("focuses");
        // Only Ctrl+Up and Shift+Tab move focus from the composer into the bubbles.
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << true;
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << true;
        QTest::newRow("Up moves the caret") << int(Qt::Key_Up) << int(Qt::NoModifier) << false;
        QTest::newRow("Alt+Up switches chats") << int(Qt::Key_Up) << int(Qt::AltModifier) << false;
        QTest::newRow("Ctrl+Shift+Up selects")
            << int(Qt::Key_Up) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << false;
    }
    void fromTheComposer()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, focuses);
        QCOMPARE(focusesBubblesFromComposer(key, Qt::KeyboardModifiers(modifiers)), focuses);
    }

    void target_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<BubbleKey>("move");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("expected");
        // In "cbbb" row 0 is a card, so Newest lands on row 1; a current of -1 means no bubble has
        // focus.
        QTest::newRow("newest, behind a card") << u"cbbb"_qs << BubbleKey::Newest << -1 << 1;
        // In "bbc-" the card at 2 and the empty row at 3 are skipped, so Oldest lands on row 1.
        QTest::newRow("oldest, above a card") << u"bbc-"_qs << BubbleKey::Oldest << 0 << 1;
        QTest::newRow("older") << u"bbb"_qs << BubbleKey::Older << 0 << 1;
        // From row 0 in "bc-b", Older skips the divider at 1 and the empty row at 2 and reaches
        // row 3.
        QTest::newRow("older over the unread divider") << u"bc-b"_qs << BubbleKey::Older << 0 << 3;
        QTest::newRow("newer over a status line") << u"bcb"_qs << BubbleKey::Newer << 2 << 0;
        // In "bbc" nothing older than row 1 is a bubble, so the focus stays on 1 rather than
        // becoming -1.
        QTest::newRow("older at the oldest stays") << u"bbc"_qs << BubbleKey::Older << 1 << 1;
        QTest::newRow("newer at the newest stays") << u"cbb"_qs << BubbleKey::Newer << 1 << 1;
        // With nothing focused any move starts at the newest bubble, row 1, instead of moving on
        // from it.
        QTest::newRow("a move with none focused starts at the newest") << u"cbb"_qs << BubbleKey::Older << -1 << 1;
        // A current of 7 lies beyond the two rows, so it counts as no focus and Newer starts at
        // row 0.
        QTest::newRow("focus gone from the list starts anew") << u"bb"_qs << BubbleKey::Newer << 7 << 0;
        // With no bubble row at all the result is -1.
        QTest::newRow("no bubble at all") << u"cc-"_qs << BubbleKey::Newest << -1 << -1;
        QTest::newRow("empty list") << QString() << BubbleKey::Older << -1 << -1;
    }
    void target()
    {
        QFETCH(QString, rows);
        QFETCH(BubbleKey, move);
        QFETCH(int, current);
        QFETCH(int, expected);
        // The size is cast because `QString::size()` is a qsizetype while the function takes an
        // int.
        QCOMPARE(bubbleFocusTarget(move, current, static_cast<int>(rows.size()), rowsOf(rows)), expected);
    }
};

// The functions under test are pure, so the slots run under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestBubbleFocus)

#include "tst_bubble_focus.moc"
