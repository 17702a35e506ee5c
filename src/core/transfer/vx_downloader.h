#pragma once

#include "session/connection_info.h"
#include "transfer/file_keystream.h"
#include "transfer/http_response_reader.h"
#include "transfer/sha256.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <variant>

class QFile;
class QSslSocket;

namespace vexora {

// The messages of one download run, in order: started, one percentage per received chunk (or
// unknownProgress when the server declares no length), then the written path or failed.
struct DownloadStarted { };
struct DownloadProgress {
    double percent;
};
struct DownloadFailed { };
using DownloadMessage = std::variant<DownloadStarted, DownloadProgress, QString, DownloadFailed>;

// The one-way channel of a download run back to whoever started it.
class DownloadChannel {
public:
    virtual ~DownloadChannel() = default;
    virtual void send(DownloadMessage message) = 0;
    // True once the receiver has stopped the run: the run then ends without a further message.
    [[nodiscard]] virtual bool isClosed() const = 0;
};

// One download job: fetches a sealed object over mutual TLS, unseals it piece by piece as the
// body arrives, digests and writes the plain bytes, holding at most a bounded read buffer and one
// piece in memory. The bytes go to a new file of the run's own (readable only by the user) next
// to the target, which takes the target's place only when complete and matching the checksum;
// otherwise it is removed. A plain value: the worker thread runs on its own copy, with its own
// network access.
class VXDownloader {
public:
    static constexpr qint64 pieceThreshold = 65'536;
    static constexpr double unknownProgress = -1.0;

    // Throws FileSealingError for a key or nonce of the wrong size. `checksum`: the SHA-256 the
    // plain file must have.
    VXDownloader(
        VXTLSInfo tlsInfo, QUrl url, QByteArray key, QByteArray nonce, QString targetPath, QByteArray checksum);

    // Runs the whole download on the calling thread (which must not be running an event loop of
    // its own already busy elsewhere) and reports through the channel. A response outside 2xx,
    // a connection or TLS failure, a broken body, or plain bytes that do not match the checksum
    // send failed; a closed channel or a quit of the thread's event loops ends the run silently.
    void download(DownloadChannel& channel);

    [[nodiscard]] const QString& targetPath() const { return targetPath_; }

private:
    // Moves what the socket holds into the buffer, reading the head first; false on a failure,
    // named in failure_.
    [[nodiscard]] bool takeAvailable(
        QSslSocket& socket, HttpResponseReader& response, QFile& target, DownloadChannel& channel);
    [[nodiscard]] bool beginBody(const HttpResponseReader& response, QFile& target);
    // Reports, unseals and writes the collected chunk.
    [[nodiscard]] bool takeChunk(QFile& target, DownloadChannel& channel);
    [[nodiscard]] bool finishBody(QFile& target);
    // Writes and digests the first `length` plain bytes of the buffer.
    [[nodiscard]] bool writePlain(QFile& target, qint64 length);
    // Removes the run's file, if it made one.
    static void discard(QFile& target);

    VXTLSInfo tlsInfo_;
    QUrl url_;
    QString targetPath_;
    QByteArray checksum_;
    FileKeystream keystream_;
    BackgroundSha256* digest_ = nullptr; // of the run under way
    // Pending sealed bytes at the front, then the chunk being collected, unsealed where it lies.
    QByteArray buffer_;
    qint64 pending_ = 0;
    qint64 collected_ = 0;
    qint64 received_ = 0;
    qint64 contentLength_ = -1;
    QString failure_;
};

} // namespace vexora
