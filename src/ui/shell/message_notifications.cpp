#include "shell/message_notifications.h"

#include "session/master_controller.h"
#include "util/notifier.h"

namespace vexora {

MessageNotifications::MessageNotifications(Notifier& notifier, const MasterController& session, QObject* parent)
    : QObject(parent)
    , notifier_(notifier)
    , session_(session)
{
    // Direct: the notification is raised while the message is being added, as the phone's
    // new-message packet is handled.
    connect(&Conversation::registry(), &ConversationRegistry::incomingMessageArrived, this,
        [this](Conversation* conversation) { onIncomingMessage(conversation); });
}

void MessageNotifications::onIncomingMessage(const Conversation* conversation)
{
    // The unread count came with the message; a chat the user is reading needs no notification.
    const bool onScreen = session_.currentConversation.get() == conversation;
    if (enabled_ && !conversation->isMute && conversation->unreadCount > 0 && !onScreen) {
        notifier_.showNotificationsWithThreadIdentifier(conversation->name);
    }
}

} // namespace vexora
