#pragma once

#include "model/conversation.h"

#include <QObject>

namespace vexora {

class MasterController;
class Notifier;

// Turns the model's announcements of incoming messages into desktop notifications: one titled
// with the chat's name, unless the chat is muted, has nothing unread or is the one on screen, or
// the user turned notifications off.
class MessageNotifications final : public QObject {
    Q_OBJECT
public:
    MessageNotifications(Notifier& notifier, const MasterController& session, QObject* parent = nullptr);

    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    void onIncomingMessage(const Conversation* conversation);

    Notifier& notifier_;
    const MasterController& session_;
    bool enabled_ = true;
};

} // namespace vexora
