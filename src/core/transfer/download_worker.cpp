#include "transfer/download_worker.h"

#include "util/log.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMetaObject>

#include <openssl/crypto.h>

#include <exception>

namespace vexora {

namespace {

// Entry point of the download thread: runs the job with the channel back to the main thread.
void downloadInBackground(VXDownloader job, DownloadChannel& channel)
{
    qCInfo(lcTransfer).noquote() << u"downloadInBackground"_qs;
    try {
        job.download(channel);
    } catch (const std::exception& error) { // nothing may leave the thread
        qCInfo(lcTransfer).noquote() << u"Download failed: "_qs + QString::fromStdString(error.what());
        channel.send(DownloadFailed {});
    }
    // Freed here, not by the thread's exit: stop() returns from its wait before a thread's own
    // clean-up has run, and at the end of the process OpenSSL may clean up first.
    OPENSSL_thread_stop();
}

} // namespace

DownloadWorker::DownloadWorker(QObject* parent)
    : QObject(parent)
{
}

DownloadWorker::~DownloadWorker()
{
    stop();
}

void DownloadWorker::start(const VXDownloader& job, const QString& name)
{
    stop();
    channel_ = std::make_shared<QueuedDownloadChannel>(this, ++run_);
    thread_.reset(
        QThread::create([job, channel = channel_]() mutable { downloadInBackground(std::move(job), *channel); }));
    thread_->setObjectName(name);
    thread_->start();
}

void DownloadWorker::stop()
{
    if (channel_) {
        channel_->close();
        channel_.reset();
    }
    if (thread_) {
        // Leaves the download's event loop at its next turn; the request dies with the thread.
        // Asked again until it ends, as a loop that was just starting may miss one request.
        do {
            thread_->quit();
        } while (!thread_->wait(QDeadlineTimer(20)));
        thread_.reset();
    }
}

void DownloadWorker::deliver(quint64 run, const DownloadMessage& message)
{
    if (run != run_ || !channel_) {
        return; // a report of a run that has been stopped
    }
    if (std::holds_alternative<DownloadStarted>(message)) {
        emit started();
    } else if (const auto* progress = std::get_if<DownloadProgress>(&message)) {
        emit progressed(progress->percent);
    } else if (const auto* path = std::get_if<QString>(&message)) {
        const QString written = *path;
        stop();
        emit ready(written);
    } else if (const auto* failure = std::get_if<DownloadFailed>(&message)) {
        const DownloadFailure reason = failure->reason;
        stop();
        emit failed(reason);
    }
}

} // namespace vexora
