#pragma once

#include <QMetaObject>

#include <mutex>
#include <utility>

namespace vexora {

// The channel of one worker run. The worker thread posts each message to the receiver's thread;
// the receiver closes the channel (on its own thread) before it stops caring, so no post can
// reach a destroyed receiver, and posts already queued are dropped by their run number.
// `Receiver::deliver(run, message)` takes them on the receiver's thread.
template <typename Channel, typename Receiver, typename Message> class QueuedChannel final : public Channel {
public:
    QueuedChannel(Receiver* receiver, quint64 run)
        : receiver_(receiver)
        , run_(run)
    {
    }

    void send(Message message) override
    {
        const std::lock_guard lock(mutex_);
        if (receiver_ == nullptr) {
            return;
        }
        QMetaObject::invokeMethod(
            receiver_,
            [receiver = receiver_, run = run_, message = std::move(message)] { receiver->deliver(run, message); },
            Qt::QueuedConnection);
    }

    [[nodiscard]] bool isClosed() const override
    {
        const std::lock_guard lock(mutex_);
        return receiver_ == nullptr;
    }

    void close()
    {
        const std::lock_guard lock(mutex_);
        receiver_ = nullptr;
    }

private:
    mutable std::mutex mutex_;
    Receiver* receiver_;
    const quint64 run_;
};

} // namespace vexora
