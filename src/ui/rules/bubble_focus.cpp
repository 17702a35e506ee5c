/*
 * Maps keys on a focused message bubble to actions and finds the row the focus moves to.
 * bubbleKeyAction sorts keys by modifier into plainKey or controlKey, and turns any action the
 * bubble cannot serve into None. bubbleFocusTarget then walks the newest-first rows with
 * nearestBubble, skipping every row the caller's predicate rejects.
 */
#include "rules/bubble_focus.h"

namespace vexora {

namespace {

BubbleKey plainKey(int key, const FocusedBubble& bubble)
{
    switch (key) {
    case Qt::Key_Up:
        return BubbleKey::Older;
    case Qt::Key_Down:
        return BubbleKey::Newer;
    case Qt::Key_Home:
        return BubbleKey::Oldest;
    case Qt::Key_End:
        return BubbleKey::Newest;
    case Qt::Key_Menu:
        return bubble.menuEnabled ? BubbleKey::OpenMenu : BubbleKey::None;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return bubble.hasQuote ? BubbleKey::JumpToQuote : BubbleKey::None;
    case Qt::Key_R:
        return bubble.canReply ? BubbleKey::Reply : BubbleKey::None;
    case Qt::Key_Escape:
        return BubbleKey::LeaveToComposer;
    default:
        return BubbleKey::None;
    }
}

BubbleKey controlKey(int key, const FocusedBubble& bubble)
{
    switch (key) {
    case Qt::Key_R:
        return bubble.canReply ? BubbleKey::Reply : BubbleKey::None;
    case Qt::Key_C:
    case Qt::Key_Insert:
        return bubble.hasCopyableText ? BubbleKey::Copy : BubbleKey::None;
    default:
        return BubbleKey::None;
    }
}

// The nearest bubble from `from` in steps of `step` (inclusive), or -1.
int nearestBubble(int from, int step, int count, const IsBubbleRow& isBubble)
{
    // A start outside 0..count−1 returns -1 at once, so an empty list (Oldest from -1) finds
    // nothing.
    for (int row = from; row >= 0 && row < count; row += step) {
        if (isBubble(row)) {
            return row;
        }
    }
    return -1;
}

} // namespace

BubbleKey bubbleKeyAction(int key, Qt::KeyboardModifiers modifiers, const FocusedBubble& bubble)
{
    // The keypad flag is dropped so that keypad arrows, Home, End and Enter act like the main
    // keys.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        return plainKey(key, bubble);
    }
    if (mods == Qt::ControlModifier) {
        return controlKey(key, bubble);
    }
    if (mods == Qt::ShiftModifier && key == Qt::Key_F10) {
        return bubble.menuEnabled ? BubbleKey::OpenMenu : BubbleKey::None;
    }
    return BubbleKey::None;
}

bool focusesBubblesFromComposer(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    // Shift+Tab mostly arrives as Backtab, with or without the Shift the user held.
    return (key == Qt::Key_Up && mods == Qt::ControlModifier)
        || (key == Qt::Key_Backtab && (mods == Qt::ShiftModifier || mods == Qt::NoModifier))
        || (key == Qt::Key_Tab && mods == Qt::ShiftModifier);
}

int bubbleFocusTarget(BubbleKey move, int current, int count, const IsBubbleRow& isBubble)
{
    int target = -1;
    switch (move) {
    case BubbleKey::Newest:
        target = nearestBubble(0, 1, count, isBubble);
        break;
    case BubbleKey::Oldest:
        target = nearestBubble(count - 1, -1, count, isBubble);
        break;
    case BubbleKey::Older:
        // Rows run newest first, so older means a higher row; with no focus yet, both Older and
        // Newer land on the newest bubble. For example, with bubbles at rows 0, 2 and 4 of 5 and
        // the focus on 2, Older scans from 3 and finds 4.
        target = current < 0 ? nearestBubble(0, 1, count, isBubble) : nearestBubble(current + 1, 1, count, isBubble);
        break;
    case BubbleKey::Newer:
        target = current < 0 ? nearestBubble(0, 1, count, isBubble) : nearestBubble(current - 1, -1, count, isBubble);
        break;
    default:
        break;
    }
    // From row 4, Older scans from 5, finds nothing, and the focus stays on 4. A focus on a row
    // that is not a bubble falls back to the newest bubble, or to -1 when there is none.
    if (target >= 0) {
        return target;
    }
    // At an end: the focus stays, as long as it stands on a bubble at all.
    return current >= 0 && current < count && isBubble(current) ? current : nearestBubble(0, 1, count, isBubble);
}

} // namespace vexora
