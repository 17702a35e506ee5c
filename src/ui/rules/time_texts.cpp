/*
 * Formats message times for the bubble, the info panel and the conversation list. Bubble times and
 * weekday names use a fixed US English locale, so they do not follow the system's language, while
 * `infoTimeText` takes the caller's locale.
 */
#include "rules/time_texts.h"

#include <QDateTime>
#include <QLocale>

namespace vexora {

namespace {

constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;

QLocale englishDates()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace

QString bubbleTimeText(qint64 ms, const QTimeZone& zone)
{
    return englishDates().toString(QDateTime::fromMSecsSinceEpoch(ms, zone), u"dd MMM HH:mm "_qs);
}

QString infoTimeText(qint64 ms, const QTimeZone& zone, const QLocale& locale)
{
    if (ms == 0) {
        return u"-"_qs;
    }
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms, zone);
    // Midnight reads as 24: 00:05 shows "24:05", under the date of that same day.
    const int hour = time.time().hour() == 0 ? 24 : time.time().hour();
    return locale.toString(time, u"dd MMM "_qs)
        + QStringLiteral("%1:%2").arg(hour, 2, 10, QChar(u'0')).arg(time.time().minute(), 2, 10, QChar(u'0'));
}

namespace display {

QString timestampToLastSeen(qint64 timeMs, qint64 nowMs)
{
    if (timeMs < 1) {
        return {};
    }
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(timeMs);
    const qint64 elapsed = nowMs - timeMs;
    if (elapsed < dayMs) {
        // A time ahead of `nowMs` gives a negative `elapsed` and also lands here.
        return time.toString(u"HH:mm "_qs);
    }
    // Whole days elapsed, not calendar days: 36 hours gives 1, "Yesterday"; 6.9 days gives 6, a
    // weekday name.
    const qint64 days = elapsed / dayMs;
    if (days == 1) {
        return u"Yesterday"_qs;
    }
    if (days < 7) {
        return englishDates().toString(time, u"dddd"_qs);
    }
    return time.toString(u"dd/MM/yyyy"_qs);
}

} // namespace display
} // namespace vexora
