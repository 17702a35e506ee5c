#include "session/outgoing_delivery.h"

#include "model/conversation.h"
#include "session/master_controller.h"
#include "session/request_maker.h"
#include "util/log.h"

#include <algorithm>

namespace vexora {

// One message being delivered: the delayed first send and the back-off after it.
struct OutgoingDelivery::Delivery {
    Conversation* conversation = nullptr;
    const QObject* conversationObject = nullptr; // still comparable once the conversation is gone
    MessagePtr message;
    int attempts = 0;
    bool finished = false;
    ScopedTimer delay;
    std::shared_ptr<RetryWithBackoff> run;
    // A delivery ends with its conversation, as if the conversation owned it.
    QMetaObject::Connection conversationGone;

    ~Delivery()
    {
        QObject::disconnect(conversationGone);
        if (run) {
            run->cancel();
        }
    }
};

OutgoingDelivery::OutgoingDelivery(MasterController& session)
    : session_(session)
{
    Conversation::registry().setSender(this);
}

OutgoingDelivery::~OutgoingDelivery()
{
    if (Conversation::registry().sender() == this) {
        Conversation::registry().setSender(nullptr);
    }
}

qint64 OutgoingDelivery::nowMs() const
{
    return session_.scheduler().nowMs();
}

void OutgoingDelivery::deliver(Conversation& conversation, const MessagePtr& message)
{
    // A second "Retry" while one runs would start another round of sends of the same message.
    if (isDelivering(conversation, message)) {
        return;
    }
    message->isBeingSent = true;
    auto& delivery = *deliveries_.emplace_back(std::make_unique<Delivery>());
    delivery.conversation = &conversation;
    delivery.conversationObject = &conversation;
    delivery.message = message;
    delivery.conversationGone
        = connect(&conversation, &QObject::destroyed, this, [this](QObject* gone) { forgetConversation(gone); });
    delivery.delay.startSingleShot(session_.scheduler(), firstDelay, [this, &delivery] { runDeliveryJob(delivery); });
}

void OutgoingDelivery::takeBack(const Conversation& conversation, const MessagePtr& message)
{
    // A retried message may have had more than one delivery; none of them may send it again.
    deliveries_.remove_if([&](const std::unique_ptr<Delivery>& delivery) {
        return delivery->conversation == &conversation && delivery->message == message;
    });
    message->isBeingSent = false;
}

bool OutgoingDelivery::isDelivering(const Conversation& conversation, const MessagePtr& message) const
{
    return std::any_of(deliveries_.cbegin(), deliveries_.cend(), [&](const std::unique_ptr<Delivery>& delivery) {
        return !delivery->finished && delivery->conversation == &conversation && delivery->message == message;
    });
}

void OutgoingDelivery::runDeliveryJob(Delivery& delivery)
{
    qCInfo(lcSession).noquote() << u"Message sending: delayed attempt"_qs;
    delivery.attempts = 0;
    auto attempt = RetryWithBackoff::fromThrowing([this, &delivery] {
        if (!delivery.message->isPending) {
            return; // the echo has come
        }
        qCInfo(lcSession).noquote() << u"Message sending: Repeated attempt"_qs;
        ++delivery.attempts;
        session_.requestMaker().sendTextMessage(*delivery.message, *delivery.conversation);
        throw MessageSendingFailedException();
    });
    delivery.run = RetryWithBackoff::start(
        session_.scheduler(), resendBackoff, std::move(attempt),
        RetryWithBackoff::retryOn<MessageSendingFailedException>(),
        [this, &delivery](const std::exception_ptr&) { finishDelivery(delivery); }, session_.randomUnit());
}

void OutgoingDelivery::finishDelivery(Delivery& delivery)
{
    delivery.finished = true;
    delivery.message->isBeingSent = false;
    if (delivery.message->isPending) {
        qCInfo(lcSession).noquote() << u"Marking message as failed"_qs;
        delivery.message->isFailed = true;
        delivery.conversation->notifyConversationChanged();
    } else {
        qCInfo(lcSession).noquote() << QStringLiteral("Message delivery success. Attempts: %1").arg(delivery.attempts);
    }
    // Still inside the run's own call chain: let it unwind before the delivery goes.
    const Delivery* finished = &delivery;
    QMetaObject::invokeMethod(
        this,
        [this, finished] {
            deliveries_.remove_if([finished](const std::unique_ptr<Delivery>& d) { return d.get() == finished; });
        },
        Qt::QueuedConnection);
}

void OutgoingDelivery::forgetConversation(const QObject* conversation)
{
    deliveries_.remove_if([conversation](const std::unique_ptr<Delivery>& delivery) {
        return delivery->conversationObject == conversation;
    });
}

} // namespace vexora
