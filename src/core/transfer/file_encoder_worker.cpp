#include "transfer/file_encoder_worker.h"

#include <QMetaObject>
#include <QThreadPool>

#include <openssl/crypto.h>

namespace vexora {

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
    auto finished = std::make_shared<std::promise<void>>();
    runEnded_ = finished->get_future().share();
    QThreadPool::globalInstance()->start([job, channel = channel_, finished]() mutable {
        encodeInBackground(std::move(job), *channel);
        // The pool keeps its threads: the digest's per-thread state goes with the run, not later.
        OPENSSL_thread_stop();
        finished->set_value();
    });
}

void FileEncoderWorker::stop()
{
    if (channel_) {
        channel_->close();
        channel_.reset();
    }
}

bool FileEncoderWorker::stopAndWait(std::chrono::milliseconds limit)
{
    stop();
    return !runEnded_.valid() || runEnded_.wait_for(limit) == std::future_status::ready;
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
