/*
 * Chooses the one mark drawn beside a message from its flags and its reported status, and formats
 * message times for the bubble and the info panel. summaryMark lets a pending mark win and falls
 * back to the delivery tick only for a settled message. Both time texts use a fixed English (US)
 * locale, so month names do not follow the system language.
 */
#include "conversation/message_marks.h"

#include <QDateTime>
#include <QLocale>

namespace vexora {

namespace {

constexpr int sentStatus = 10;
constexpr int readStatus = 9;
constexpr int deliveredStatus = 8;

QDateTime localTime(qint64 ms, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(ms, zone);
}

} // namespace

MessageMark pendingMark(const Message& message)
{
    if (!message.isPending) {
        return MessageMark::None;
    }
    return message.isFailed ? MessageMark::Failed : MessageMark::Sending;
}

MessageMark deliveryTick(const Message& message)
{
    // Received, status and withdrawn messages never carry a tick, and neither does a pending one,
    // whose mark comes from pendingMark instead.
    if (message.isReceived || message.isStatus || message.type == Message::WithdrawnType || message.isPending) {
        return MessageMark::None;
    }
    switch (message.status) {
    case sentStatus:
        return MessageMark::Sent;
    case readStatus:
        return MessageMark::Read;
    case deliveredStatus:
        return MessageMark::Delivered;
    default:
        // Any other status still shows Sent on a group message, but nothing on a one-to-one
        // message.
        return message.isGroupMessage ? MessageMark::Sent : MessageMark::None;
    }
}

MessageMark summaryMark(const Message& message)
{
    if (message.isReceived || message.isStatus || message.type == Message::WithdrawnType) {
        return MessageMark::None;
    }
    const MessageMark pending = pendingMark(message);
    return pending != MessageMark::None ? pending : deliveryTick(message);
}

QString bubbleTimeText(qint64 ms, const QTimeZone& zone)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(localTime(ms, zone), u"dd MMM HH:mm "_qs);
}

QString infoTimeText(qint64 ms, const QTimeZone& zone)
{
    if (ms == 0) {
        return u"-"_qs;
    }
    const QDateTime time = localTime(ms, zone);
    // Midnight is written as hour 24, so 00:05 reads "24:05"; every other hour keeps its 01-23
    // value, padded to two digits.
    const int hour = time.time().hour() == 0 ? 24 : time.time().hour();
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time, u"dd MMM "_qs)
        + QStringLiteral("%1:%2").arg(hour, 2, 10, QChar(u'0')).arg(time.time().minute(), 2, 10, QChar(u'0'));
}

} // namespace vexora
