#include "transfer/vx_downloader.h"

#include "transfer/transfer_tls.h"
#include "util/private_files.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSslSocket>

#include <cstring>

namespace vexora {

namespace {

constexpr qint64 readChunkBytes = 1 << 20;
constexpr qint64 readBufferBytes = 8 << 20;

QString percentText(double percent)
{
    return QString::number(percent);
}

QString pathAndQuery(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    const QString query = url.query(QUrl::FullyEncoded);
    return (path.isEmpty() ? u"/"_qs : path) + (query.isEmpty() ? QString() : u"?"_qs + query);
}

} // namespace

VXDownloader::VXDownloader(
    VXTLSInfo tlsInfo, QUrl url, QByteArray key, QByteArray nonce, QString targetPath, QByteArray checksum)
    : tlsInfo_(std::move(tlsInfo))
    , url_(std::move(url))
    , targetPath_(std::move(targetPath))
    , checksum_(std::move(checksum))
    , keystream_(std::move(key), std::move(nonce))
{
}

// One GET on a connection of our own, read on this thread as it arrives: the body goes from the
// socket into our one buffer, is unsealed there and written, with nothing in between.
void VXDownloader::download(DownloadChannel& channel)
{
    channel.send(DownloadStarted {});
    qInfo().noquote() << u"download url: "_qs + url_.toString();
    QSslSocket socket;
    socket.setSslConfiguration(mutualTlsConfiguration(tlsInfo_));
    // A cap well above a read chunk: a small one makes the socket stop and restart reading around
    // every drain, which measurably lowered the throughput; none let a slow disk pile up the body.
    socket.setReadBufferSize(readBufferBytes);
    HttpResponseReader response;
    QFile target;
    BackgroundSha256 digest;
    digest_ = &digest;
    const auto forgetDigest = qScopeGuard([this] { digest_ = nullptr; });
    QEventLoop loop;
    bool ended = false;
    const auto end = [&](const QString& failure) {
        if (!ended) {
            ended = true;
            failure_ = failure;
        }
        loop.quit();
    };
    QObject::connect(&socket, &QSslSocket::encrypted, &loop, [&] {
        socket.write(HttpResponseReader::getRequest(
            pathAndQuery(url_), url_.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded)));
    });
    QObject::connect(&socket, &QSslSocket::readyRead, &loop, [&] {
        if (channel.isClosed()) {
            loop.quit();
        } else if (!takeAvailable(socket, response, target, channel) || response.bodyComplete()) {
            end(failure_);
        }
    });
    QObject::connect(&socket, &QSslSocket::disconnected, &loop, [&] {
        if (!ended && takeAvailable(socket, response, target, channel)) {
            response.connectionClosed();
            static_cast<void>(takeAvailable(socket, response, target, channel));
        }
        end(failure_);
    });
    QObject::connect(&socket, &QSslSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError) { // a close is handled as the end of the body
            end(socket.errorString());
        }
    });
    socket.connectToHostEncrypted(url_.host(), static_cast<quint16>(url_.port(443)));
    if (!channel.isClosed()) {
        loop.exec();
    }
    socket.abort();
    if (channel.isClosed() || !ended) {
        discard(target);
        return; // stopped: nothing more is reported
    }
    if (failure_.isEmpty() && !response.bodyComplete()) {
        failure_ = response.headComplete() ? u"the body ended early"_qs : u"the connection closed without an answer"_qs;
    }
    if (!failure_.isEmpty() || !finishBody(target)) {
        qInfo().noquote() << u"Download failed: "_qs + failure_;
        discard(target);
        channel.send(DownloadFailed {});
        return;
    }
    channel.send(targetPath_);
}

bool VXDownloader::takeAvailable(
    QSslSocket& socket, HttpResponseReader& response, QFile& target, DownloadChannel& channel)
{
    if (!response.headComplete()) {
        if (!response.readHead(socket)) {
            failure_ = response.error();
            return failure_.isEmpty(); // a head not complete yet is no failure
        }
        if (!beginBody(response, target)) {
            return false;
        }
    }
    // Everything the socket holds moves into the buffer; a whole read chunk at a time is reported,
    // unsealed and written, so that this work stays off the path of every small network piece.
    for (;;) {
        const qint64 length
            = response.readBody(socket, buffer_.data() + pending_ + collected_, readChunkBytes - collected_);
        if (length < 0) {
            failure_ = response.error();
            return false;
        }
        collected_ += length;
        if (collected_ == readChunkBytes) {
            if (!takeChunk(target, channel)) {
                return false;
            }
        } else if (length == 0) {
            break;
        }
    }
    return !response.bodyComplete() || collected_ == 0 || takeChunk(target, channel);
}

bool VXDownloader::beginBody(const HttpResponseReader& response, QFile& target)
{
    if (response.status() < 200 || response.status() >= 300) {
        failure_ = u"status "_qs + QString::number(response.status());
        return false; // an error page is no file: leave whatever is on disk alone
    }
    contentLength_ = response.contentLength();
    buffer_.resize(pieceThreshold + readChunkBytes);
    QString error;
    const QFileInfo info(targetPath_);
    if (!files::createPrivateFile(target, info.absolutePath(), u".download-"_qs, error)) {
        failure_ = u"cannot create a file in "_qs + info.absolutePath() + u": "_qs + error;
        return false;
    }
    return true;
}

bool VXDownloader::takeChunk(QFile& target, DownloadChannel& channel)
{
    const double percent = contentLength_ > 0
        ? static_cast<double>(received_) / static_cast<double>(contentLength_) * 100.0
        : unknownProgress;
    channel.send(DownloadProgress { percent });
    qInfo().noquote() << u"Process "_qs + percentText(percent);
    pending_ += collected_;
    received_ += collected_;
    collected_ = 0;
    if (pending_ >= pieceThreshold) {
        const qint64 piece = keystream_.encipherInPlace(buffer_.data(), pending_, false);
        if (!writePlain(target, piece)) {
            return false;
        }
        pending_ -= piece;
        std::memmove(buffer_.data(), buffer_.constData() + piece, static_cast<size_t>(pending_));
    }
    return true;
}

bool VXDownloader::writePlain(QFile& target, qint64 length)
{
    digest_->update(buffer_.constData(), length);
    if (target.write(buffer_.constData(), length) == length) {
        return true;
    }
    failure_ = u"cannot write "_qs + targetPath_ + u": "_qs + target.errorString();
    return false;
}

bool VXDownloader::finishBody(QFile& target)
{
    if (contentLength_ > 0) {
        qInfo().noquote() << u"encode: "_qs
                + percentText(static_cast<double>(received_) / static_cast<double>(contentLength_) * 100.0);
    }
    if (contentLength_ >= 0 && received_ != contentLength_) {
        failure_ = u"the body ended early"_qs;
        return false;
    }
    if (pending_ > 0) {
        qInfo().noquote() << u"Wrting last piece of file"_qs;
        const qint64 piece = keystream_.encipherInPlace(buffer_.data(), pending_, true);
        pending_ = 0;
        if (!writePlain(target, piece)) {
            return false;
        }
    }
    target.close();
    if (digest_->finish() != checksum_) {
        failure_ = u"the file does not match its checksum"_qs;
        return false;
    }
    if (!files::replaceFile(target.fileName(), targetPath_)) {
        failure_ = u"cannot put the file in place at "_qs + targetPath_;
        return false;
    }
    qInfo().noquote() << u"Written file to: "_qs + targetPath_;
    return true;
}

void VXDownloader::discard(QFile& target)
{
    if (!target.fileName().isEmpty()) {
        target.remove();
    }
}

} // namespace vexora
