#include "rules/message_menu.h"

namespace vexora {

QList<MessageMenuEntry> messageMenu(const Message& message)
{
    if (message.isFailed && message.isBeingSent) {
        return { { u"Delete"_qs, MessageAction::Delete } }; // a retry is on its way, like any pending message
    }
    if (message.isFailed) {
        return { { u"Retry"_qs, MessageAction::Retry }, { u"Delete"_qs, MessageAction::Delete } };
    }
    QList<MessageMenuEntry> entries;
    if (!message.isReceived && !message.isPending) {
        entries.append({ u"Message info"_qs, MessageAction::MessageInfo });
    }
    if (!message.isPending) {
        entries.append({ u"Reply"_qs, MessageAction::Reply });
        entries.append({ u"Forward"_qs, MessageAction::Forward });
    }
    if (!message.isPending && !message.isReceived) {
        entries.append({ u"Retract"_qs, MessageAction::Retract });
    }
    entries.append({ u"Delete"_qs, MessageAction::Delete });
    return entries;
}

bool messageMenuEnabled(const Message& message)
{
    return message.type != Message::WithdrawnType && !message.isStatus;
}

bool isKnownToPhone(const Message& message)
{
    return !message.uuid.isEmpty();
}

QString confirmationQuestion(MessageAction action)
{
    switch (action) {
    case MessageAction::Delete:
        return u"Do you want to delete this message?"_qs;
    case MessageAction::Retract:
        return u"Do you want to retract this message?"_qs;
    default:
        return {};
    }
}

} // namespace vexora
