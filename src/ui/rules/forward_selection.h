#pragma once

#include "model/conversation.h"

#include <QList>
#include <QString>

namespace vexora {

// The conversations chosen in the forward dialog, in the order they were ticked, at most ten.
class ForwardSelection {
public:
    static constexpr int limit = 10;

    // False when the limit refuses it (the dialog then shows its banner).
    bool tick(const ConversationPtr& conversation);
    void untick(const Conversation& conversation);
    [[nodiscard]] bool contains(const Conversation& conversation) const;
    [[nodiscard]] const QList<ConversationPtr>& selected() const { return selected_; }
    [[nodiscard]] int size() const { return static_cast<int>(selected_.size()); }
    // The names joined with ", "; an empty name adds nothing.
    [[nodiscard]] QString names() const;

private:
    QList<ConversationPtr> selected_;
};

} // namespace vexora
