#pragma once

#include <Qt>

#include <functional>

namespace vexora {

// What a key does while a bubble of the message list has the keyboard focus.
enum class BubbleKey : int {
    None = 0, // left to the pane (Page Up/Down) and the window's shortcuts (Alt+Up/Down)
    Older, // Up
    Newer, // Down
    Oldest, // Home: the oldest bubble loaded
    Newest, // End
    OpenMenu, // the Menu key or Shift+F10
    JumpToQuote, // Enter on a bubble that quotes another message
    Reply, // R or Ctrl+R
    Copy, // Ctrl+C or Ctrl+Insert
    LeaveToComposer, // Esc
};

// What the focused bubble allows.
struct FocusedBubble {
    bool hasQuote = false;
    bool menuEnabled = false;
    bool canReply = false;
    bool hasCopyableText = false;
};

// The key's meaning on `bubble`; a key the bubble cannot serve (Enter without a quote, R on a
// message that takes no reply) is None, so it does nothing rather than something surprising.
[[nodiscard]] BubbleKey bubbleKeyAction(int key, Qt::KeyboardModifiers modifiers, const FocusedBubble& bubble);

// Ctrl+Up and Shift+Tab in the composer move the focus onto the newest bubble.
[[nodiscard]] bool focusesBubblesFromComposer(int key, Qt::KeyboardModifiers modifiers);

// Whether row `row` of the list (newest first) is a bubble; cards and rows that take no room
// are passed over by the focus.
using IsBubbleRow = std::function<bool(int row)>;

// The row the focus moves to from `current` for one of the moves Older, Newer, Oldest or Newest,
// among `count` rows. At either end it stays where it is; -1 when the list holds no bubble.
[[nodiscard]] int bubbleFocusTarget(BubbleKey move, int current, int count, const IsBubbleRow& isBubble);

} // namespace vexora
