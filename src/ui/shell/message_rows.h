#pragma once

#include "model/message.h"

#include <QtPlugin>

namespace vexora {

// What a screen drawing one row of a conversation's message list needs from the list: the
// message of a row. The message list implements it; a media tile is handed the list through QML
// and reads its row through this, without knowing the list's class.
class MessageRows {
public:
    virtual ~MessageRows() = default;
    // The message of `row`, or null when the row holds none (out of range, a day divider, ...).
    [[nodiscard]] virtual MessagePtr messageAt(int row) const = 0;

protected:
    MessageRows() = default;
    MessageRows(const MessageRows&) = default;
    MessageRows& operator=(const MessageRows&) = default;
};

} // namespace vexora

Q_DECLARE_INTERFACE(vexora::MessageRows, "vexora.MessageRows")
