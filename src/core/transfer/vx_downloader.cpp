#include "transfer/vx_downloader.h"

#include "transfer/transfer_tls.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace vexora {

namespace {

// The network thread stops reading from the socket while this much is waiting for us.
constexpr qint64 readBufferBytes = 4 << 20;
constexpr qint64 readChunkBytes = 1 << 20;

bool isSuccess(const QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

QString percentText(double percent)
{
    return QString::number(percent);
}

} // namespace

VXDownloader::VXDownloader(VXTLSInfo tlsInfo, QUrl url, QByteArray key, QByteArray nonce, QString targetPath)
    : tlsInfo_(std::move(tlsInfo))
    , url_(std::move(url))
    , targetPath_(std::move(targetPath))
    , keystream_(std::move(key), std::move(nonce))
{
}

void VXDownloader::download(DownloadChannel& channel)
{
    channel.send(DownloadStarted {});
    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network.setCookieJar(nullptr);
    QNetworkRequest request(url_);
    request.setSslConfiguration(mutualTlsConfiguration(tlsInfo_));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    qInfo().noquote() << u"download url: "_qs + url_.toString();
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    reply->setReadBufferSize(readBufferBytes);

    QFile target(targetPath_);
    QEventLoop loop;
    bool failedInBody = false;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (channel.isClosed()) {
            loop.quit();
            return;
        }
        if (!failedInBody && !takeChunk(*reply, target, channel)) {
            failedInBody = true;
            loop.quit();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!channel.isClosed()) {
        loop.exec();
    }
    if (channel.isClosed() || (!failedInBody && !reply->isFinished())) {
        reply->abort();
        return; // stopped: nothing more is reported
    }
    if (!failedInBody && reply->bytesAvailable() > 0) {
        failedInBody = !takeChunk(*reply, target, channel);
    }
    if (failedInBody || reply->error() != QNetworkReply::NoError || !isSuccess(*reply)) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        qInfo().noquote() << (status.isValid() && !isSuccess(*reply)
                ? u"Download failed: status "_qs + status.toString()
                : u"Download failed: "_qs + reply->errorString());
        channel.send(DownloadFailed {});
        return;
    }
    if ((!bodyStarted_ && !beginBody(*reply, target)) || !finishBody(target)) {
        channel.send(DownloadFailed {});
        return;
    }
    channel.send(targetPath_);
}

bool VXDownloader::beginBody(QNetworkReply& reply, QFile& target)
{
    bodyStarted_ = true;
    if (!isSuccess(reply)) {
        return false; // an error page is no file: leave whatever is on disk alone
    }
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    contentLength_ = length.isValid() ? length.toLongLong() : -1;
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qInfo().noquote() << u"Download failed: cannot write "_qs + targetPath_ + u": "_qs + target.errorString();
        return false;
    }
    return true;
}

bool VXDownloader::takeChunk(QNetworkReply& reply, QFile& target, DownloadChannel& channel)
{
    if (!bodyStarted_ && !beginBody(reply, target)) {
        return false;
    }
    while (reply.bytesAvailable() > 0) {
        const QByteArray chunk = reply.read(readChunkBytes);
        const double percent = contentLength_ > 0
            ? static_cast<double>(received_) / static_cast<double>(contentLength_) * 100.0
            : unknownProgress;
        channel.send(DownloadProgress { percent });
        qInfo().noquote() << u"Process "_qs + percentText(percent);
        pending_.append(chunk);
        if (pending_.size() >= pieceThreshold) {
            const QByteArray piece = keystream_.decipher(pending_, false);
            if (target.write(piece) != piece.size()) {
                qInfo().noquote() << u"Download failed: cannot write "_qs + targetPath_ + u": "_qs
                        + target.errorString();
                return false;
            }
            pending_.remove(0, piece.size());
        }
        received_ += chunk.size();
    }
    return true;
}

bool VXDownloader::finishBody(QFile& target)
{
    if (contentLength_ > 0) {
        qInfo().noquote() << u"encode: "_qs
                + percentText(static_cast<double>(received_) / static_cast<double>(contentLength_) * 100.0);
    }
    if (contentLength_ >= 0 && received_ != contentLength_) {
        qInfo().noquote() << u"Download failed: the body ended early"_qs;
        return false;
    }
    if (!pending_.isEmpty()) {
        qInfo().noquote() << u"Wrting last piece of file"_qs;
        const QByteArray piece = keystream_.decipher(pending_, true);
        pending_.clear();
        if (target.write(piece) != piece.size()) {
            return false;
        }
    }
    if (!target.flush()) {
        return false;
    }
    target.close();
    qInfo().noquote() << u"Written file to: "_qs + targetPath_;
    return true;
}

} // namespace vexora
