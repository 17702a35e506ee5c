#include "transfer/file_encoder_worker.h"

#include <QMetaObject>
#include <QThreadPool>

#include <mutex>

namespace vexora {

// The channel of one run. The worker thread posts each message to the receiver's thread; the
// receiver closes the channel (on its own thread) before it goes away, so no post can reach a
// destroyed receiver, and posts already queued die with it.
class QueuedFileEncoderChannel final : public FileEncoderChannel {
public:
    QueuedFileEncoderChannel(FileEncoderWorker* receiver, quint64 run)
        : receiver_(receiver)
        , run_(run)
    {
    }

    void send(FileEncoderMessage message) override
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
    FileEncoderWorker* receiver_;
    const quint64 run_;
};

namespace {

// Entry point of the sealing worker: runs the job with the channel back to the main thread.
void encodeInBackground(FileEncoder job, FileEncoderChannel& channel)
{
    job.encryptFile(channel);
}

} // namespace

FileEncoderWorker::FileEncoderWorker(QObject* parent)
    : QObject(parent)
{
}

FileEncoderWorker::~FileEncoderWorker()
{
    stop();
}

void FileEncoderWorker::start(const FileEncoder& job)
{
    stop();
    channel_ = std::make_shared<QueuedFileEncoderChannel>(this, ++run_);
    QThreadPool::globalInstance()->start(
        [job, channel = channel_]() mutable { encodeInBackground(std::move(job), *channel); });
}

void FileEncoderWorker::stop()
{
    if (channel_) {
        channel_->close();
        channel_.reset();
    }
}

void FileEncoderWorker::deliver(quint64 run, const FileEncoderMessage& message)
{
    if (run != run_ || !channel_) {
        return; // a report of a run that has been stopped
    }
    if (std::holds_alternative<FileEncoderStarted>(message)) {
        emit started();
    } else if (const auto* percent = std::get_if<double>(&message)) {
        emit progressed(*percent);
    } else if (const auto* result = std::get_if<FileEncoderResult>(&message)) {
        stop();
        emit sealed(*result);
    } else {
        stop();
        emit failed();
    }
}

} // namespace vexora
