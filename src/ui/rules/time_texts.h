#pragma once

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace vexora {

// "dd MMM HH:mm " in the bubble line (hour 00-23, trailing blank).
[[nodiscard]] QString bubbleTimeText(qint64 ms, const QTimeZone& zone = QTimeZone::systemTimeZone());
// "dd MMM kk:mm" in the info panel (hour 01-24), the month as the user's own locale abbreviates
// it; 0 means "not yet" and reads "-".
[[nodiscard]] QString infoTimeText(
    qint64 ms, const QTimeZone& zone = QTimeZone::systemTimeZone(), const QLocale& locale = QLocale::system());

namespace display {

// Time text of the conversation list: "HH:mm " within a day (also for times ahead of `nowMs`),
// then "Yesterday", the weekday name, and the date from seven days on. Empty for t < 1.
[[nodiscard]] QString timestampToLastSeen(qint64 timeMs, qint64 nowMs);

} // namespace display
} // namespace vexora
