#pragma once

#include "transfer/file_sealing.h"

#include "util/queued_channel.h"

#include <QObject>

#include <chrono>
#include <future>
#include <memory>

namespace vexora {

class FileEncoderWorker;
using QueuedFileEncoderChannel = QueuedChannel<FileEncoderChannel, FileEncoderWorker, FileEncoderMessage>;

// Runs sealing jobs on the thread pool, one at a time. The worker gets its own copy of the job
// and reports only through its channel; every report arrives as a signal on the thread that
// owns this object, in order. Once a run has ended (result, failure, stop) nothing more of it
// arrives.
class FileEncoderWorker final : public QObject {
    Q_OBJECT

public:
    explicit FileEncoderWorker(QObject* parent = nullptr);
    ~FileEncoderWorker() override;

    // Starts sealing a copy of `job`; a run still going is stopped first.
    void start(const FileEncoder& job);
    // Ends the current run: the worker quits at its next chunk, removes the partial sealed file,
    // and nothing more is reported. Does nothing when no run is going.
    void stop();
    // stop(), then waits up to `limit` for the run to have left its files; false if it has not.
    bool stopAndWait(std::chrono::milliseconds limit);
    [[nodiscard]] bool isRunning() const { return channel_ != nullptr; }

signals:
    void started();
    // Share of the file read so far, from 0 and below 100; 100 is implied by sealed().
    void progressed(double percent);
    void sealed(const vexora::FileEncoderResult& result);
    void failed();

private:
    friend QueuedFileEncoderChannel;
    void deliver(quint64 run, const FileEncoderMessage& message);

    quint64 run_ = 0;
    std::shared_ptr<QueuedFileEncoderChannel> channel_;
    std::shared_future<void> runEnded_;
};

} // namespace vexora
