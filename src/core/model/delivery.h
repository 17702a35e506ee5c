#pragma once

#include "model/conversation.h"
#include "util/clock.h"
#include "util/retry.h"

#include <exception>
#include <memory>

namespace vexora {

// Thrown by a send attempt to ask for another one.
class MessageSendingFailedException : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "Message sending failed"; }
};

// One message being delivered: the delayed first send and the back-off after it.
struct Conversation::Delivery {
    MessagePtr message;
    int attempts = 0;
    ScopedTimer delay;
    std::shared_ptr<RetryWithBackoff> run;
};

// The back-off of message delivery.
inline constexpr BackoffPolicy messageDeliveryBackoff { Millis { 1000 }, 0.25, Millis { 30'000 }, 5 };
inline constexpr Millis messageDeliveryDelay { 4000 };

} // namespace vexora
