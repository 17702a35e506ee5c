#pragma once

#include "model/message.h"

#include <QString>
#include <QTimeZone>

namespace vexora {

// The marks that tell what became of a message.
enum class MessageMark { None, Sending, Failed, Sent, Delivered, Read };

// Clock or error sign while the message is being sent; None once it is settled.
[[nodiscard]] MessageMark pendingMark(const Message& message);
// Ticks of the user's own settled messages, by the status the phone reported.
[[nodiscard]] MessageMark deliveryTick(const Message& message);
// The one mark a summary line shows: the pending mark, else the delivery tick.
[[nodiscard]] MessageMark summaryMark(const Message& message);

// "dd MMM HH:mm " in the bubble line (hour 00-23, trailing blank).
[[nodiscard]] QString bubbleTimeText(qint64 ms, const QTimeZone& zone = QTimeZone::systemTimeZone());
// "dd MMM kk:mm" in the info panel (hour 01-24); 0 means "not yet" and reads "-".
[[nodiscard]] QString infoTimeText(qint64 ms, const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace vexora
