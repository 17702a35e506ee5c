/*
 * Runs a tus upload as a small state machine. upload() starts with Create or Query offset. send()
 * records the step and the offset the reply must confirm. onAnswer() checks each reply against
 * that step, then afterOffset() either completes or sends the next chunk. All requests share one
 * lazily created HttpsConnection whose callbacks lead back into onAnswer and fail.
 */
#include "transfer/custom_tus_client.h"

#include "transfer/transfer_paths.h"
#include "transfer/transfer_tls.h"
#include "util/log.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>

namespace vexora {

namespace {

const QByteArray tusVersion = QByteArrayLiteral("1.0.0");

QByteArray beforeFirstComma(const QByteArray& text)
{
    // Headers may hold a comma-separated list and only the first item counts, so " 42 , 7" gives
    // "42".
    const qsizetype comma = text.indexOf(',');
    return (comma < 0 ? text : text.left(comma)).trimmed();
}

bool isSuccess(const HttpResponseReader& response)
{
    return response.status() >= 200 && response.status() < 300;
}

} // namespace

// The chunk size is clamped to 1..defaultChunkSize: 0 or -5 gives 10 MiB, 20 MiB gives 10 MiB, and
// 4 MiB stays 4 MiB.
CustomTusClient::CustomTusClient(QString filePath, QUrl baseUrl, VXTLSInfo tlsInfo, QString uploadName,
    Scheduler& scheduler, qint64 chunkSize, QObject* parent)
    : QObject(parent)
    , filePath_(std::move(filePath))
    , baseUrl_(objectServerRoot(baseUrl))
    , tlsInfo_(std::move(tlsInfo))
    , uploadName_(std::move(uploadName))
    , scheduler_(scheduler)
    , chunkSize_(chunkSize > 0 ? std::min(chunkSize, defaultChunkSize) : defaultChunkSize)
{
}

CustomTusClient::~CustomTusClient()
{
    // Sets paused_ and aborts the request in flight before the connection member is destroyed.
    pause();
}

QUrl CustomTusClient::resolveLocation(const QUrl& baseUrl, const QByteArray& location)
{
    const QByteArray text = beforeFirstComma(location);
    if (text.isEmpty()) {
        return {};
    }
    QUrl url(QString::fromUtf8(text));
    if (!url.isValid()) {
        return {};
    }
    const QUrl root = objectServerRoot(baseUrl);
    // A location without a scheme or host is completed from the root, so "files/7" becomes the
    // root with path "/files/7", keeping any query.
    if (url.scheme().isEmpty() || url.host().isEmpty()) {
        QUrl completed = root;
        const QString path = url.path();
        completed.setPath(path.startsWith(u'/') ? path : QStringLiteral("/") + path);
        completed.setQuery(url.query());
        return completed;
    }
    // The chunks carry our client certificate: they go to the server we chose, nowhere else.
    const bool sameServer = url.scheme().compare(root.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(root.host(), Qt::CaseInsensitive) == 0 && url.port(443) == root.port(443);
    return sameServer ? url : QUrl();
}

std::optional<qint64> CustomTusClient::parseOffset(const QByteArray& header)
{
    bool ok = false;
    const qint64 offset = beforeFirstComma(header).toLongLong(&ok);
    return ok && offset >= 0 ? std::optional(offset) : std::nullopt;
}

QString CustomTusClient::lastPathSegment(const QUrl& url)
{
    return url.path().split(u'/').constLast();
}

void CustomTusClient::send(const QByteArray& method, const QUrl& url, HttpsConnection::Headers headers, Step step,
    qint64 bodyLength, qint64 expectedOffset)
{
    if (!connection_) {
        // One TLS context for the whole upload: its connection carries every request.
        connection_ = std::make_unique<HttpsConnection>(
            mutualTlsConfiguration(tlsInfo_), [this](const HttpResponseReader& response) { onAnswer(response); },
            [this](const QString& reason) { fail(reason); }, scheduler_);
    }
    step_ = step;
    expectedOffset_ = expectedOffset;
    headers.prepend({ QByteArrayLiteral("Tus-Resumable"), tusVersion });
    // offset_ and the file path go with every request; only sendChunk gives a positive body
    // length, while Create gives 0 and Query offset gives -1.
    connection_->send(method, url, headers, bodyLength, filePath_, offset_);
}

void CustomTusClient::upload()
{
    if (isBusy()) {
        return;
    }
    paused_ = false;
    size_ = QFileInfo(filePath_).size();
    if (!QFileInfo(filePath_).isFile()) {
        fail(u"the file to upload is missing"_qs);
        return;
    }
    // With no known upload URL there is nothing to resume, so the upload starts with Create;
    // otherwise it asks where the server stopped.
    if (uploadUrl_.isEmpty()) {
        create();
    } else {
        queryOffset();
    }
}

void CustomTusClient::pause()
{
    paused_ = true;
    if (connection_) {
        connection_->abort();
    }
}

void CustomTusClient::create()
{
    send(QByteArrayLiteral("POST"), baseUrl_,
        { { QByteArrayLiteral("Upload-Metadata"), QByteArrayLiteral("filename ") + uploadName_.toUtf8().toBase64() },
            { QByteArrayLiteral("Upload-Length"), QByteArray::number(size_) } },
        Step::Create, 0);
}

void CustomTusClient::queryOffset()
{
    send(QByteArrayLiteral("HEAD"), uploadUrl_, {}, Step::QueryOffset);
}

void CustomTusClient::sendChunk()
{
    // With a size of 25 MiB, a chunk size of 10 MiB and an offset of 20 MiB, the length is 5 MiB
    // and the expected offset is 25 MiB.
    const qint64 length = std::min(chunkSize_, size_ - offset_);
    send(QByteArrayLiteral("PATCH"), uploadUrl_,
        { { QByteArrayLiteral("Upload-Offset"), QByteArray::number(offset_) },
            { QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/offset+octet-stream") } },
        Step::SendChunk, length, offset_ + length);
}

void CustomTusClient::onAnswer(const HttpResponseReader& response)
{
    // Answers that arrive after pause() are dropped; a later upload() resumes from Query offset.
    if (paused_) {
        return;
    }
    if (!isSuccess(response)) {
        fail(u"unexpected status "_qs + QString::number(response.status()));
        return;
    }
    if (step_ == Step::Create) {
        uploadUrl_ = resolveLocation(baseUrl_, response.header(QByteArrayLiteral("location")));
        if (uploadUrl_.isEmpty()) {
            fail(u"the server named no usable upload location"_qs);
            return;
        }
        queryOffset();
        return;
    }
    const auto offset = parseOffset(response.header(QByteArrayLiteral("upload-offset")));
    // Query offset may report any value up to size_, but a chunk reply must equal offset_ plus the
    // chunk length exactly.
    if (!offset || *offset > size_ || (step_ == Step::SendChunk && *offset != expectedOffset_)) {
        fail(u"missing or mismatching upload offset"_qs);
        return;
    }
    if (step_ == Step::SendChunk) {
        emit progressed(static_cast<double>(*offset) / static_cast<double>(size_) * 100.0);
        // A receiver of progressed may have called pause() synchronously, so no further chunk is
        // sent.
        if (paused_) {
            return;
        }
    }
    afterOffset(*offset);
}

void CustomTusClient::afterOffset(qint64 offset)
{
    offset_ = offset;
    // An empty file completes right after Query offset, so no PATCH is sent and progress never
    // divides by zero.
    if (offset_ == size_) {
        emit completed();
    } else {
        sendChunk();
    }
}

void CustomTusClient::fail(const QString& reason)
{
    // Nothing is reset here: uploadUrl_ and offset_ survive, so a later upload() goes on with
    // Query offset.
    qCInfo(lcTransfer).noquote() << u"Upload failed: "_qs + reason;
    emit failed(reason);
}

} // namespace vexora
