#pragma once

#include "model/message_sender.h"
#include "util/clock.h"
#include "util/retry.h"

#include <QMetaObject>
#include <QObject>

#include <exception>
#include <list>
#include <memory>

namespace vexora {

class MasterController;

// Thrown by a send attempt to ask for another one.
class MessageSendingFailedException : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "Message sending failed"; }
};

// Delivers the messages the user sends: the first send after a delay, repeats on a back-off until
// the phone's echo clears the pending mark, and the failed mark when none comes. Lives beside the
// session it sends through and installs itself as the conversations' sender.
class OutgoingDelivery final : public QObject, public MessageSender {
    Q_OBJECT
public:
    // Gives an echo already on its way, or the user's taking the message back, time to land before
    // anything goes to the phone.
    static constexpr Millis firstDelay { 4000 };
    // Doubling from 1 s (±25 %, so that many waiting messages spread out) to at most 30 s, five sends:
    // a phone away for a moment still gets the message; without any echo it fails after about 34 s.
    static constexpr BackoffPolicy resendBackoff { Millis { 1000 }, 0.25, Millis { 30'000 }, 5 };

    explicit OutgoingDelivery(MasterController& session);
    ~OutgoingDelivery() override;
    OutgoingDelivery(const OutgoingDelivery&) = delete;
    OutgoingDelivery& operator=(const OutgoingDelivery&) = delete;

    [[nodiscard]] qint64 nowMs() const override;
    void deliver(Conversation& conversation, const MessagePtr& message) override;
    void takeBack(const Conversation& conversation, const MessagePtr& message) override;

private:
    struct Delivery;

    [[nodiscard]] bool isDelivering(const Conversation& conversation, const MessagePtr& message) const;
    void runDeliveryJob(Delivery& delivery);
    void finishDelivery(Delivery& delivery);
    void forgetConversation(const QObject* conversation);

    MasterController& session_;
    std::list<std::unique_ptr<Delivery>> deliveries_;
};

} // namespace vexora
