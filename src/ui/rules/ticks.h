#pragma once

#include "model/message.h"
#include "rules/icons.h"

#include <QColor>
#include <QString>

namespace vexora {

// The one vocabulary of ticks. A message's state becomes a `MessageMark` (below); the mark's
// table (ticks.cpp) gives its glyph, colour and spoken words on every screen: the bubble, the
// conversation row's subtitle and the message info panel. To change how a mark looks, change
// its row in ticks.cpp.

// The delivery status of a sent message as the phone numbers it in `Message::status` (a fixed
// value of the wire: the phone sends these numbers).
enum class PhoneStatus : int { Delivered = 8, Read = 9, Sent = 10 };

// What became of a message, as far as the screens show it.
enum class MessageMark { None, Sending, Failed, Sent, Delivered, Read };

// Clock or error sign while the message is being sent; None once it is settled.
[[nodiscard]] MessageMark pendingMark(const Message& message);
// Ticks of the user's own settled messages, by the status the phone reported.
[[nodiscard]] MessageMark deliveryTick(const Message& message);
// The one mark a summary line (a conversation row's subtitle) shows: the pending mark, else the
// delivery tick.
[[nodiscard]] MessageMark summaryMark(const Message& message);

[[nodiscard]] icons::Icon markIcon(MessageMark mark);
[[nodiscard]] QColor markColor(MessageMark mark);
// The mark's glyph and spoken label; both empty for no mark.
[[nodiscard]] QString markGlyph(MessageMark mark);
[[nodiscard]] QString markLabel(MessageMark mark);
// The mark's name for QML and tests: "pending", "failed", "sent", "delivered", "read"; empty for
// no mark.
[[nodiscard]] QString markName(MessageMark mark);

} // namespace vexora
