#include "rules/ticks.h"

#include <array>

namespace vexora {

namespace {

struct MarkRow {
    MessageMark mark;
    icons::Icon icon;
    QRgb color;
    const char16_t* name;
};

constexpr QRgb grey = 0xFFA0A0A4; // Qt::gray
constexpr QRgb readBlue = 0xFF4FC3F7; // light blue: the one mark that must stand out
constexpr QRgb failedRed = 0xFFFF0000;

// The look of every mark; a message that the phone delivered and one it reports as read share
// the double tick and differ by colour.
constexpr std::array markTable {
    MarkRow { MessageMark::None, icons::DoneAll, grey, u"" },
    MarkRow { MessageMark::Sending, icons::Schedule, grey, u"pending" },
    MarkRow { MessageMark::Failed, icons::Error, failedRed, u"failed" },
    MarkRow { MessageMark::Sent, icons::Done, grey, u"sent" },
    MarkRow { MessageMark::Delivered, icons::DoneAll, grey, u"delivered" },
    MarkRow { MessageMark::Read, icons::Read, readBlue, u"read" },
};

const MarkRow& rowOf(MessageMark mark)
{
    return markTable.at(static_cast<std::size_t>(mark));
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
    if (message.isReceived || message.isStatus || message.type == Message::WithdrawnType || message.isPending) {
        return MessageMark::None;
    }
    switch (static_cast<PhoneStatus>(message.status)) {
    case PhoneStatus::Sent:
        return MessageMark::Sent;
    case PhoneStatus::Read:
        return MessageMark::Read;
    case PhoneStatus::Delivered:
        return MessageMark::Delivered;
    }
    // A group message carries no status of its own: the recipients' rows tell who has it.
    return message.isGroupMessage ? MessageMark::Sent : MessageMark::None;
}

MessageMark summaryMark(const Message& message)
{
    if (message.isReceived || message.isStatus || message.type == Message::WithdrawnType) {
        return MessageMark::None;
    }
    const MessageMark pending = pendingMark(message);
    return pending != MessageMark::None ? pending : deliveryTick(message);
}

MarkLook markLook(MessageMark mark)
{
    const MarkRow& row = rowOf(mark);
    return { row.icon, QColor::fromRgba(row.color) };
}

icons::Icon markIcon(MessageMark mark)
{
    return rowOf(mark).icon;
}

QColor markColor(MessageMark mark)
{
    return QColor::fromRgba(rowOf(mark).color);
}

QString markGlyph(MessageMark mark)
{
    return mark == MessageMark::None ? QString() : icons::glyphFor(markIcon(mark));
}

QString markLabel(MessageMark mark)
{
    return mark == MessageMark::None ? QString() : icons::labelFor(markIcon(mark));
}

QString markName(MessageMark mark)
{
    return QString::fromUtf16(rowOf(mark).name);
}

} // namespace vexora
