/*
 * Pure helpers for the message info panel: which card to show, recipient rows built from a
 * message's recipient list, and the icon, glyph, spoken label and colour of each delivery mark.
 */
#include "actions/message_info_rules.h"

#include "models/display_rules.h"

namespace vexora {

InfoCard infoCard(bool isGroup, const Message& message)
{
    if (!isGroup) {
        return InfoCard::Single;
    }
    // A group message with an empty recipient list is taken as still waiting for the phone's
    // answer, so it shows the spinner rather than an empty list.
    return message.messageRecipientList.isEmpty() ? InfoCard::RecipientsLoading : InfoCard::Recipients;
}

QList<RecipientRow> recipientRows(const Message& message, const QTimeZone& zone)
{
    QList<RecipientRow> rows;
    rows.reserve(message.messageRecipientList.size());
    for (const MessageRecipient& recipient : message.messageRecipientList) {
        rows.append({ recipient.name, display::getProperUrl(recipient.profileUrl),
            infoTimeText(recipient.timeRead, zone), infoTimeText(recipient.timeDelivered, zone) });
    }
    return rows;
}

IconFont::Icon markIcon(MessageMark mark)
{
    switch (mark) {
    case MessageMark::Sending:
        return IconFont::Schedule;
    case MessageMark::Failed:
        return IconFont::Error;
    case MessageMark::Sent:
        return IconFont::Done;
    case MessageMark::Read:
        return IconFont::Read;
    case MessageMark::Delivered:
    // Delivered and None both fall through to DoneAll. markGlyph and markLabel screen out None
    // before asking for an icon.
    case MessageMark::None:
        break;
    }
    return IconFont::DoneAll;
}

QString markGlyph(MessageMark mark)
{
    return mark == MessageMark::None ? QString() : IconFont::glyphFor(markIcon(mark));
}

QString markLabel(MessageMark mark)
{
    return mark == MessageMark::None ? QString() : IconFont::labelFor(markIcon(mark));
}

QColor markColor(MessageMark mark)
{
    switch (mark) {
    case MessageMark::Read:
        return QColor(0x4F, 0xC3, 0xF7); // light blue
    case MessageMark::Failed:
        return QColor(Qt::red);
    default:
        return QColor(Qt::gray);
    }
}

} // namespace vexora
