#pragma once

#include "session/connection_info.h"
#include "transfer/file_keystream.h"
#include "transfer/vx_downloader_body.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <variant>

namespace vexora {

// The messages of one download run, in order: started, one percentage per received chunk (or
// unknownProgress when the server declares no length), then the written path or failed.
struct DownloadStarted { };
struct DownloadProgress {
    double percent;
};
// Why a run failed, as far as the user can act on it.
enum class DownloadFailure { Failed, NotEnoughSpace };
struct DownloadFailed {
    DownloadFailure reason = DownloadFailure::Failed;
};
using DownloadMessage = std::variant<DownloadStarted, DownloadProgress, QString, DownloadFailed>;

// The one-way channel of a download run back to whoever started it.
class DownloadChannel {
public:
    virtual ~DownloadChannel() = default;
    virtual void send(DownloadMessage message) = 0;
    // True once the receiver has stopped the run: the run then ends without a further message.
    [[nodiscard]] virtual bool isClosed() const = 0;
};

// The bounds of one download: the longest body accepted and the longest silence of the server.
struct DownloadLimits {
    // Attachments are at most 150 MiB, and the sealed file is exactly as long as the plain one.
    static constexpr qint64 maxObjectBytes = 157'286'400;
    static constexpr std::chrono::milliseconds defaultIdleTimeout { 30'000 };

    qint64 maxBytes = maxObjectBytes;
    std::chrono::milliseconds idleTimeout = defaultIdleTimeout;

    // The bound for a file the descriptor says is `fileTotalSize` bytes; 0 says nothing (an absent
    // size reads as 0), so only the cap applies.
    [[nodiscard]] static qint64 maxBytesFor(qint64 fileTotalSize)
    {
        return fileTotalSize > 0 ? std::min(fileTotalSize, maxObjectBytes) : maxObjectBytes;
    }
};

// True when the file system of `folder` has room for `bytes` more bytes (or cannot tell).
[[nodiscard]] bool hasFreeSpaceFor(const QString& folder, qint64 bytes);

// One download job: fetches a sealed object over mutual TLS, unseals it piece by piece as the
// body arrives, digests and writes the plain bytes, holding at most a bounded read buffer and one
// piece in memory. The bytes go to a new file of the run's own (readable only by the user) next
// to the target, which takes the target's place only when complete and matching the checksum;
// otherwise it is removed. A body longer than the limit, or a server silent for longer than the
// idle time-out, fails the run. A plain value: the worker thread runs on its own copy, with its
// own network access.
class VXDownloader {
public:
    static constexpr double unknownProgress = DownloadBody::unknownProgress;

    // Throws FileSealingError for a key or nonce of the wrong size. `checksum`: the SHA-256 the
    // plain file must have.
    VXDownloader(VXTLSInfo tlsInfo, QUrl url, QByteArray key, QByteArray nonce, QString targetPath, QByteArray checksum,
        DownloadLimits limits = {});

    // Runs the whole download on the calling thread (which must not be running an event loop of
    // its own already busy elsewhere) and reports through the channel. A response outside 2xx,
    // a connection or TLS failure, a broken or too long body, a silent server, a failed write, or
    // plain bytes that do not match the checksum send failed; a closed channel or a quit of the
    // thread's event loops ends the run silently.
    void download(DownloadChannel& channel);

    [[nodiscard]] const QString& targetPath() const { return targetPath_; }
    [[nodiscard]] const DownloadLimits& limits() const { return limits_; }

private:
    VXTLSInfo tlsInfo_;
    QUrl url_;
    QString targetPath_;
    QByteArray checksum_;
    FileKeystream keystream_;
    DownloadLimits limits_;
};

} // namespace vexora
