#pragma once

#include "transfer/file_keystream.h"
#include "transfer/http_response_reader.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <vector>

namespace vexora {

// Where the plain bytes of a download go. begin() is called once the answer has been accepted
// and before any write; a begin() or write() that returns false ends the download with `error`.
class PlainSink {
public:
    virtual ~PlainSink() = default;
    // `announcedLength`: the body length the server declared, or -1.
    [[nodiscard]] virtual bool begin(qint64 announcedLength, QString& error) = 0;
    [[nodiscard]] virtual bool write(const char* data, qint64 length, QString& error) = 0;
};

// The body path of one download, from the bytes of the connection to the sink: takes the HTTP
// answer off the connection, refuses an answer outside 2xx or a body longer than allowed, collects
// the body in one buffer of fixed size, unseals whole pieces where they lie and hands them on.
// Once it has ended, complete or failed, it touches neither the connection nor its buffer again,
// whatever is called; every access stays inside the buffer for any sizes the pieces arrive in.
class DownloadBody {
public:
    // The unsealed piece size and the amount collected before a piece is reported and unsealed;
    // the fuzzer makes them small to reach every boundary with short inputs.
    struct Sizes {
        qint64 pieceThreshold = 65'536;
        qint64 readChunk = 1 << 20;
    };
    using Progress = std::function<void(double percent)>;
    static constexpr double unknownProgress = -1.0;

    // `maxBytes`: the longest body accepted.
    DownloadBody(FileKeystream keystream, qint64 maxBytes, PlainSink& sink, Progress progress, Sizes sizes);
    DownloadBody(FileKeystream keystream, qint64 maxBytes, PlainSink& sink, Progress progress)
        : DownloadBody(std::move(keystream), maxBytes, sink, std::move(progress), Sizes {})
    {
    }

    // Takes whatever the connection holds now.
    void take(QIODevice& connection);
    // The server closed the connection: takes the rest, then the body has ended, whole or not.
    void connectionClosed(QIODevice& connection);
    // Ends the body with `reason` unless it has ended already (a time-out, a socket error).
    void fail(const QString& reason);

    [[nodiscard]] bool hasEnded() const { return step_ == Step::Complete || step_ == Step::Failed; }
    // The whole body has been unsealed and written.
    [[nodiscard]] bool isComplete() const { return step_ == Step::Complete; }
    [[nodiscard]] const QString& failure() const { return failure_; }
    [[nodiscard]] qint64 received() const { return received_ + collected_; }

private:
    enum class Step { Head, Body, Complete, Failed };

    [[nodiscard]] bool acceptHead();
    void takeBody(QIODevice& connection);
    [[nodiscard]] bool takeChunk();
    void finish(QIODevice& connection);
    [[nodiscard]] bool writePlain(qint64 length);

    FileKeystream keystream_;
    qint64 maxBytes_;
    PlainSink& sink_;
    Progress progress_;
    Sizes sizes_;
    HttpResponseReader response_;
    Step step_ = Step::Head;
    // Pending sealed bytes at the front, then the chunk being collected, unsealed where it lies.
    // Exactly as large as the two can ever be, so that any overrun is caught by the sanitizers.
    std::vector<char> buffer_;
    qint64 pending_ = 0;
    qint64 collected_ = 0;
    qint64 received_ = 0;
    QString failure_;
};

} // namespace vexora
