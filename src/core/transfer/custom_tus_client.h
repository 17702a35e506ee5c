#pragma once

#include "session/connection_info.h"
#include "transfer/https_connection.h"

#include <QFile>
#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

namespace vexora {

// Uploads one file to the object server with the resumable-upload protocol (tus 1.0.0) over
// mutual TLS: Create (POST), Query offset (HEAD), then Send chunk (PATCH) until the server holds
// the whole file, one request at a time on the calling thread and all on one kept connection, so
// that the chunks pay for one TLS handshake and nothing crosses threads. The upload URL is kept only in
// this object, so a new client always starts with Create; the same client resumes after pause().
class CustomTusClient final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 defaultChunkSize = 10'485'760;

    // `uploadName` travels as the "filename" metadata; `baseUrl` is the object server's root.
    // `scheduler` times the server's silence: a request it leaves unanswered for 30 s fails.
    CustomTusClient(QString filePath, QUrl baseUrl, VXTLSInfo tlsInfo, QString uploadName, Scheduler& scheduler,
        qint64 chunkSize = defaultChunkSize, QObject* parent = nullptr);
    ~CustomTusClient() override;

    // Starts, or resumes after pause(): Create when no upload URL is known yet, then Query offset
    // and Send chunk until done. Reports progressed() after each chunk, then completed() or failed().
    void upload();
    // No further chunk is sent and the request in flight is abandoned, without a report.
    void pause();

    [[nodiscard]] const QUrl& uploadUrl() const { return uploadUrl_; }
    [[nodiscard]] bool isBusy() const { return connection_ && connection_->isBusy(); }

    // The upload URL named by a "location" header: the text before its first comma, completed
    // with the base URL's scheme, host and port when it names none. Empty when there is no text
    // or when it names another scheme, host or port than the base URL.
    [[nodiscard]] static QUrl resolveLocation(const QUrl& baseUrl, const QByteArray& location);
    // An "upload-offset" header: the integer before its first comma, or nothing.
    [[nodiscard]] static std::optional<qint64> parseOffset(const QByteArray& header);
    // The object identifier of an upload URL: its last path segment.
    [[nodiscard]] static QString lastPathSegment(const QUrl& url);

signals:
    void progressed(double percent);
    void completed();
    void failed(const QString& reason);

private:
    enum class Step { Create, QueryOffset, SendChunk };

    // Every request goes over one connection with one TLS context made from tlsInfo for this
    // client; the headers follow Tus-Resumable in the given order.
    void send(const QByteArray& method, const QUrl& url, HttpsConnection::Headers headers, Step step,
        qint64 bodyLength = -1, qint64 expectedOffset = -1);
    void create();
    void queryOffset();
    void sendChunk();
    void onAnswer(const HttpResponseReader& response);
    void afterOffset(qint64 offset);
    void fail(const QString& reason);

    QString filePath_;
    QUrl baseUrl_;
    VXTLSInfo tlsInfo_;
    QString uploadName_;
    Scheduler& scheduler_;
    qint64 chunkSize_;
    qint64 size_ = -1;
    qint64 offset_ = 0;
    QUrl uploadUrl_;
    bool paused_ = false;
    Step step_ = Step::Create;
    qint64 expectedOffset_ = -1;
    std::unique_ptr<HttpsConnection> connection_;
};

} // namespace vexora
