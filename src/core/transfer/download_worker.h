#pragma once

#include "transfer/vx_downloader.h"

#include "util/queued_channel.h"

#include <QObject>
#include <QThread>

#include <memory>

namespace vexora {

class DownloadWorker;
using QueuedDownloadChannel = QueuedChannel<DownloadChannel, DownloadWorker, DownloadMessage>;

// Runs one download at a time on a thread of its own (a network client needs an event loop of
// its own there). The thread gets its own copy of the job and reports only through its channel;
// every report arrives as a signal on the thread that owns this object, in order. Once a run has
// ended (path, failure, stop) nothing more of it arrives.
class DownloadWorker final : public QObject {
    Q_OBJECT

public:
    explicit DownloadWorker(QObject* parent = nullptr);
    ~DownloadWorker() override;

    // Starts a copy of `job` under the thread name `name`; a run still going is stopped first.
    void start(const VXDownloader& job, const QString& name);
    // Ends the current run at once: its request is abandoned and nothing more is reported.
    void stop();
    [[nodiscard]] bool isRunning() const { return channel_ != nullptr; }

signals:
    void started();
    void progressed(double percent);
    void ready(const QString& path);
    void failed(vexora::DownloadFailure reason);

private:
    friend QueuedDownloadChannel;
    void deliver(quint64 run, const DownloadMessage& message);

    quint64 run_ = 0;
    std::shared_ptr<QueuedDownloadChannel> channel_;
    std::unique_ptr<QThread> thread_;
};

} // namespace vexora
