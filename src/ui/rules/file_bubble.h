#pragma once

#include "model/message.h"

namespace vexora {

// Which parts a bubble draws around an attachment's tile.
struct FileBubbleParts {
    bool showsTile = false;
    bool showsText = true; // the text, or for a file the caption, with the time at its end
    bool timeRow = false; // the time on a row of its own under the tile
    bool timeHidden = false;
    friend bool operator==(const FileBubbleParts&, const FileBubbleParts&) = default;
};

// A file without caption shows its time on a row under the tile; a sent audio item whose caption
// holds ":" shows the tile alone; a withdrawn message never shows a tile.
[[nodiscard]] FileBubbleParts fileBubbleParts(const Message& message);

// Caption and tile of a file message share the tile's width.
inline constexpr qreal fileBubbleTextWidth = 300;

} // namespace vexora
