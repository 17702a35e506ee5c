/*
 * Holds the forward dialog's chosen conversations in the order they were ticked. Conversations are
 * matched by object identity, and a new one is refused once the limit is reached.
 */
#include "rules/forward_selection.h"

#include <algorithm>

namespace vexora {

bool ForwardSelection::tick(const ConversationPtr& conversation)
{
    // Ticking a conversation that is already chosen succeeds without a duplicate, even at the
    // limit.
    if (contains(*conversation)) {
        return true;
    }
    if (size() >= limit) {
        return false;
    }
    selected_.append(conversation);
    return true;
}

void ForwardSelection::untick(const Conversation& conversation)
{
    selected_.removeIf([&conversation](const ConversationPtr& chosen) { return chosen.get() == &conversation; });
}

bool ForwardSelection::contains(const Conversation& conversation) const
{
    return std::any_of(selected_.cbegin(), selected_.cend(),
        [&conversation](const ConversationPtr& chosen) { return chosen.get() == &conversation; });
}

QString ForwardSelection::names() const
{
    QString line;
    for (const ConversationPtr& chosen : selected_) {
        // Unnamed conversations are skipped, so no empty item or doubled separator appears.
        if (chosen->name.isEmpty()) {
            continue;
        }
        if (!line.isEmpty()) {
            line += u", "_qs;
        }
        line += chosen->name;
    }
    return line;
}

} // namespace vexora
