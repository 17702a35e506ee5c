/*
 * Joins the emojis of every group from emojiGroups into one flat list, keeping the groups' order.
 */
#include "conversation/emoji_list.h"

#include "conversation/emoji_table.h"

namespace vexora {

QStringList EmojiList::all()
{
    QStringList emojis;
    for (const EmojiGroup& group : emojiGroups()) {
        emojis += group.emojis;
    }
    return emojis;
}

} // namespace vexora
