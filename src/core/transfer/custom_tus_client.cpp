#include "transfer/custom_tus_client.h"

#include "transfer/file_window.h"
#include "transfer/transfer_paths.h"
#include "transfer/transfer_tls.h"

#include <QDebug>
#include <QFileInfo>
#include <QNetworkReply>

#include <algorithm>

namespace vexora {

namespace {

const QByteArray tusVersion = QByteArrayLiteral("1.0.0");

QByteArray beforeFirstComma(const QByteArray& text)
{
    const qsizetype comma = text.indexOf(',');
    return (comma < 0 ? text : text.left(comma)).trimmed();
}

bool isSuccess(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

QString describeFailure(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        return u"unexpected status "_qs + QString::number(status.toInt());
    }
    return reply->errorString();
}

} // namespace

CustomTusClient::CustomTusClient(
    QString filePath, QUrl baseUrl, VXTLSInfo tlsInfo, QString uploadName, qint64 chunkSize, QObject* parent)
    : QObject(parent)
    , filePath_(std::move(filePath))
    , baseUrl_(objectServerRoot(baseUrl))
    , tlsInfo_(std::move(tlsInfo))
    , uploadName_(std::move(uploadName))
    , chunkSize_(chunkSize > 0 ? std::min(chunkSize, defaultChunkSize) : defaultChunkSize)
{
    // Nothing is followed, stored or cached behind our back: every request is one of ours.
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network_.setCookieJar(nullptr);
}

CustomTusClient::~CustomTusClient()
{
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

QNetworkRequest CustomTusClient::request(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setSslConfiguration(mutualTlsConfiguration(tlsInfo_));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader(QByteArrayLiteral("Tus-Resumable"), tusVersion);
    return request;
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
    if (uploadUrl_.isEmpty()) {
        create();
    } else {
        queryOffset();
    }
}

void CustomTusClient::pause()
{
    paused_ = true;
    if (reply_) {
        QNetworkReply* reply = reply_;
        reply_.clear();
        reply->abort();
        reply->deleteLater();
    }
}

void CustomTusClient::create()
{
    QNetworkRequest post = request(baseUrl_);
    post.setRawHeader(
        QByteArrayLiteral("Upload-Metadata"), QByteArrayLiteral("filename ") + uploadName_.toUtf8().toBase64());
    post.setRawHeader(QByteArrayLiteral("Upload-Length"), QByteArray::number(size_));
    reply_ = network_.post(post, QByteArray());
    connect(
        reply_, &QNetworkReply::finished, this, [this, reply = reply_.data()] { onFinished(reply, Step::Create, -1); });
}

void CustomTusClient::queryOffset()
{
    reply_ = network_.head(request(uploadUrl_));
    connect(reply_, &QNetworkReply::finished, this,
        [this, reply = reply_.data()] { onFinished(reply, Step::QueryOffset, -1); });
}

void CustomTusClient::sendChunk()
{
    const qint64 length = std::min(chunkSize_, size_ - offset_);
    auto* body = new FileWindow(filePath_, offset_, length);
    if (!body->open(QIODevice::ReadOnly)) {
        delete body;
        fail(u"the file to upload cannot be read"_qs);
        return;
    }
    QNetworkRequest patch = request(uploadUrl_);
    patch.setRawHeader(QByteArrayLiteral("Upload-Offset"), QByteArray::number(offset_));
    patch.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/offset+octet-stream"));
    reply_ = network_.sendCustomRequest(patch, QByteArrayLiteral("PATCH"), body);
    body->setParent(reply_);
    const qint64 expected = offset_ + length;
    connect(reply_, &QNetworkReply::finished, this,
        [this, reply = reply_.data(), expected] { onFinished(reply, Step::SendChunk, expected); });
}

void CustomTusClient::onFinished(QNetworkReply* reply, Step step, qint64 expectedOffset)
{
    reply->deleteLater();
    if (reply != reply_ || paused_) {
        return; // abandoned by pause()
    }
    reply_.clear();
    if (!isSuccess(reply)) {
        fail(describeFailure(reply));
        return;
    }
    if (step == Step::Create) {
        uploadUrl_ = resolveLocation(baseUrl_, reply->rawHeader(QByteArrayLiteral("location")));
        if (uploadUrl_.isEmpty()) {
            fail(u"the server named no usable upload location"_qs);
            return;
        }
        queryOffset();
        return;
    }
    const auto offset = parseOffset(reply->rawHeader(QByteArrayLiteral("upload-offset")));
    if (!offset || *offset > size_ || (step == Step::SendChunk && *offset != expectedOffset)) {
        fail(u"missing or mismatching upload offset"_qs);
        return;
    }
    if (step == Step::SendChunk) {
        emit progressed(static_cast<double>(*offset) / static_cast<double>(size_) * 100.0);
        if (paused_) {
            return;
        }
    }
    afterOffset(*offset);
}

void CustomTusClient::afterOffset(qint64 offset)
{
    offset_ = offset;
    if (offset_ == size_) {
        emit completed();
    } else {
        sendChunk();
    }
}

void CustomTusClient::fail(const QString& reason)
{
    qInfo().noquote() << u"Upload failed: "_qs + reason;
    emit failed(reason);
}

} // namespace vexora
