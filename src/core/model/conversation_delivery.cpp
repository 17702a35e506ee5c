#include "model/conversation.h"
#include "model/delivery.h"
#include "session/master_controller.h"
#include "session/request_maker.h"

#include <QDebug>

namespace vexora {

void Conversation::sendTextMessage(const QString& text)
{
    auto message = Message::create(text, MasterController::instance().scheduler().nowMs());
    message->isPending = true;
    message->quotedMessage = replyMessage;
    sendMessage(message);
}

void Conversation::sendFileMessage(const FileData& fileData)
{
    auto message = Message::create(QStringLiteral("Not yet supported by the version of Android app you are using"),
        MasterController::instance().scheduler().nowMs());
    message->isFile = true;
    message->fileData = fileData;
    message->isPending = true;
    message->quotedMessage = replyMessage;
    sendMessage(message);
}

void Conversation::sendMessage(const MessagePtr& message)
{
    auto& delivery = *deliveries_.emplace_back(std::make_unique<Delivery>());
    delivery.message = message;
    delivery.delay.startSingleShot(MasterController::instance().scheduler(), messageDeliveryDelay,
        [this, &delivery] { runDeliveryJob(delivery); });
    addOrUpdateMessage(message);
    notifyConversationChanged();
    sortByRecent();
    notifyConversationListChanged();
}

void Conversation::discardUnsentMessage(const MessagePtr& message)
{
    // A retried message may have had more than one delivery; none of them may send it again.
    deliveries_.remove_if([&message](const std::unique_ptr<Delivery>& delivery) {
        if (delivery->message != message) {
            return false;
        }
        if (delivery->run) {
            delivery->run->cancel();
        }
        return true;
    });
    if (replyMessage == message) {
        setReplyMessage(nullptr);
    }
    remove(message);
    updateLastUpdateTime();
    notifyConversationChanged();
    sortByRecent();
    notifyConversationListChanged();
}

void Conversation::runDeliveryJob(Delivery& delivery)
{
    qInfo().noquote() << u"Message sending: delayed attempt"_qs;
    delivery.attempts = 0;
    auto attempt = RetryWithBackoff::fromThrowing([this, &delivery] {
        if (!delivery.message->isPending) {
            return; // the echo has come
        }
        qInfo().noquote() << u"Message sending: Repeated attempt"_qs;
        ++delivery.attempts;
        MasterController::instance().requestMaker().sendTextMessage(*delivery.message, *this);
        throw MessageSendingFailedException();
    });
    auto& controller = MasterController::instance();
    delivery.run = RetryWithBackoff::start(
        controller.scheduler(), messageDeliveryBackoff, std::move(attempt),
        RetryWithBackoff::retryOn<MessageSendingFailedException>(),
        [this, &delivery](const std::exception_ptr&) { finishDelivery(delivery); }, controller.randomUnit());
}

void Conversation::finishDelivery(Delivery& delivery)
{
    if (delivery.message->isPending) {
        qInfo().noquote() << u"Marking message as failed"_qs;
        delivery.message->isFailed = true;
        notifyConversationChanged();
    } else {
        qInfo().noquote() << QStringLiteral("Message delivery success. Attempts: %1").arg(delivery.attempts);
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

} // namespace vexora
