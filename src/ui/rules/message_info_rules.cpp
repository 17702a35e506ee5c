/*
 * Picks the card the message info panel shows and makes one row per recipient of a group message:
 * name, profile link, and read and delivered times in the given zone and locale.
 */
#include "rules/message_info_rules.h"

#include "rules/avatar.h"
#include "rules/time_texts.h"

namespace vexora {

InfoCard infoCard(bool isGroup, const Message& message)
{
    if (!isGroup) {
        return InfoCard::Single;
    }
    // An empty recipient list in a group counts as still loading.
    return message.messageRecipientList.isEmpty() ? InfoCard::RecipientsLoading : InfoCard::Recipients;
}

QList<RecipientRow> recipientRows(const Message& message, const QTimeZone& zone, const QLocale& locale)
{
    QList<RecipientRow> rows;
    rows.reserve(message.messageRecipientList.size());
    for (const MessageRecipient& recipient : message.messageRecipientList) {
        rows.append({ recipient.name, display::getProperUrl(recipient.profileUrl),
            infoTimeText(recipient.timeRead, zone, locale), infoTimeText(recipient.timeDelivered, zone, locale) });
    }
    return rows;
}

} // namespace vexora
