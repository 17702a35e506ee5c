#include "rules/ticks.h"

#include "rules/palette.h"

#include <array>

namespace vexora {

namespace {

struct MarkRow {
    MessageMark mark;
    icons::Icon icon;
    QColor Palette::*color; // the palette's role for the mark
    const char16_t* name;
};

// The look of every mark; a message that the phone delivered and one it reports as read share
// the double tick and differ by colour.
constexpr std::array markTable {
    MarkRow { MessageMark::None, icons::DoneAll, &Palette::tickNeutral, u"" },
    MarkRow { MessageMark::Sending, icons::Schedule, &Palette::tickNeutral, u"pending" },
    MarkRow { MessageMark::Failed, icons::Error, &Palette::tickFailed, u"failed" },
    MarkRow { MessageMark::Sent, icons::Done, &Palette::tickNeutral, u"sent" },
    MarkRow { MessageMark::Delivered, icons::DoneAll, &Palette::tickNeutral, u"delivered" },
    MarkRow { MessageMark::Read, icons::Read, &Palette::tickRead, u"read" },
};

// The table is read by the mark's value.
static_assert([] {
    for (std::size_t i = 0; i < markTable.size(); ++i) {
        if (static_cast<std::size_t>(markTable[i].mark) != i) {
            return false;
        }
    }
    return true;
}());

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

icons::Icon markIcon(MessageMark mark)
{
    return rowOf(mark).icon;
}

QColor markColor(MessageMark mark)
{
    return currentPalette().*rowOf(mark).color;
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
