#pragma once

#include "model/message.h"

#include <QtGlobal>

namespace vexora {

class Conversation;

// What a conversation needs to send: the session beside the model implements it and installs
// itself in the registry, so the model never reaches for the session.
class MessageSender {
public:
    virtual ~MessageSender() = default;
    // "Now" for a message the user writes, in milliseconds since the Unix epoch.
    [[nodiscard]] virtual qint64 nowMs() const = 0;
    // Starts delivering a pending message of the conversation; returns at once.
    virtual void deliver(Conversation& conversation, const MessagePtr& message) = 0;
    // Stops every delivery of that message, so it is never sent again.
    virtual void takeBack(const Conversation& conversation, const MessagePtr& message) = 0;
};

} // namespace vexora
