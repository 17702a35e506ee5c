#include "transfer/vx_downloader.h"

#include "transfer/sha256.h"
#include "transfer/transfer_tls.h"
#include "util/log.h"
#include "util/private_files.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>
#include <QStorageInfo>
#include <QTimer>

namespace vexora {

namespace {

constexpr qint64 readBufferBytes = 8 << 20;

QString pathAndQuery(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    const QString query = url.query(QUrl::FullyEncoded);
    return (path.isEmpty() ? u"/"_qs : path) + (query.isEmpty() ? QString() : u"?"_qs + query);
}

// The run's own file next to the target: made once the answer is accepted, digested as it is
// written, and either put in the target's place or removed.
class DownloadFile final : public PlainSink {
public:
    explicit DownloadFile(QString targetPath)
        : targetPath_(std::move(targetPath))
    {
    }
    ~DownloadFile() override { discard(); }
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    bool begin(qint64 announcedLength, QString& error) override
    {
        const QString folder = QFileInfo(targetPath_).absolutePath();
        if (announcedLength > 0 && !hasFreeSpaceFor(folder, announcedLength)) {
            notEnoughSpace_ = true;
            error = u"not enough space for "_qs + QString::number(announcedLength) + u" bytes in "_qs + folder;
            return false;
        }
        if (!files::createPrivateFile(file_, folder, u".download-"_qs, error)) {
            error = u"cannot create a file in "_qs + folder + u": "_qs + error;
            return false;
        }
        return true;
    }

    bool write(const char* data, qint64 length, QString& error) override
    {
        digest_.update(data, length);
        if (file_.write(data, length) == length) {
            return true;
        }
        error = u"cannot write "_qs + targetPath_ + u": "_qs + file_.errorString();
        // The disk filled up under us (something else wrote to it meanwhile).
        notEnoughSpace_ = !hasFreeSpaceFor(QFileInfo(targetPath_).absolutePath(), length);
        return false;
    }

    // Closes the file and puts it in the target's place if its bytes match `checksum`.
    bool finish(const QByteArray& checksum, QString& error)
    {
        file_.close();
        if (digest_.finish() != checksum) {
            error = u"the file does not match its checksum"_qs;
            return false;
        }
        if (!files::replaceFile(file_.fileName(), targetPath_)) {
            error = u"cannot put the file in place at "_qs + targetPath_;
            return false;
        }
        file_.setFileName(QString());
        return true;
    }

    // Removes the run's file, if it made one and did not put it in place.
    void discard()
    {
        if (!file_.fileName().isEmpty()) {
            file_.remove();
            file_.setFileName(QString());
        }
    }

    [[nodiscard]] bool notEnoughSpace() const { return notEnoughSpace_; }

private:
    QString targetPath_;
    QFile file_;
    BackgroundSha256 digest_;
    bool notEnoughSpace_ = false;
};

} // namespace

bool hasFreeSpaceFor(const QString& folder, qint64 bytes)
{
    const QStorageInfo storage(folder);
    return !storage.isValid() || storage.bytesAvailable() < 0 || storage.bytesAvailable() >= bytes;
}

VXDownloader::VXDownloader(VXTLSInfo tlsInfo, QUrl url, QByteArray key, QByteArray nonce, QString targetPath,
    QByteArray checksum, DownloadLimits limits)
    : tlsInfo_(std::move(tlsInfo))
    , url_(std::move(url))
    , targetPath_(std::move(targetPath))
    , checksum_(std::move(checksum))
    , keystream_(std::move(key), std::move(nonce))
    , limits_(limits)
{
}

// One GET on a connection of our own, read on this thread as it arrives: the body goes from the
// socket through the body path into the run's file. Every handler asks the body whether it has
// ended; once it has, the loop ends and nothing more is read or written.
void VXDownloader::download(DownloadChannel& channel)
{
    channel.send(DownloadStarted {});
    qCInfo(lcTransfer).noquote() << u"download url: "_qs + url_.toString();
    QSslSocket socket;
    socket.setSslConfiguration(mutualTlsConfiguration(tlsInfo_));
    // A cap well above a read chunk: a small one makes the socket stop and restart reading around
    // every drain, which measurably lowered the throughput; none let a slow disk pile up the body.
    socket.setReadBufferSize(readBufferBytes);
    DownloadFile file(targetPath_);
    DownloadBody body(
        keystream_, limits_.maxBytes, file, [&channel](double percent) { channel.send(DownloadProgress { percent }); });
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(limits_.idleTimeout);
    const auto settle = [&] {
        if (body.hasEnded()) {
            loop.quit();
        } else {
            idle.start(); // the server spoke: its silence counts from now
        }
    };
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        body.fail(u"nothing received for "_qs + QString::number(limits_.idleTimeout.count()) + u" ms"_qs);
        loop.quit();
    });
    QObject::connect(&socket, &QSslSocket::encrypted, &loop, [&] {
        socket.write(HttpResponseReader::getRequest(
            pathAndQuery(url_), url_.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded)));
        settle();
    });
    QObject::connect(&socket, &QSslSocket::readyRead, &loop, [&] {
        if (channel.isClosed()) {
            loop.quit();
            return;
        }
        body.take(socket);
        settle();
    });
    QObject::connect(&socket, &QSslSocket::disconnected, &loop, [&] {
        body.connectionClosed(socket);
        loop.quit();
    });
    QObject::connect(&socket, &QSslSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError) { // a close is handled as the end of the body
            body.fail(socket.errorString());
            loop.quit();
        }
    });
    idle.start();
    socket.connectToHostEncrypted(url_.host(), static_cast<quint16>(url_.port(443)));
    if (!channel.isClosed() && !body.hasEnded()) {
        loop.exec();
    }
    idle.stop();
    socket.disconnect();
    socket.abort();
    if (channel.isClosed() || !body.hasEnded()) {
        return; // stopped: the file goes with `file`, nothing more is reported
    }
    QString failure = body.failure();
    if (body.isComplete() && file.finish(checksum_, failure)) {
        qCInfo(lcTransfer).noquote() << u"Written file to: "_qs + targetPath_;
        channel.send(targetPath_);
        return;
    }
    qCInfo(lcTransfer).noquote() << u"Download failed: "_qs + failure;
    file.discard();
    channel.send(DownloadFailed { file.notEnoughSpace() ? DownloadFailure::NotEnoughSpace : DownloadFailure::Failed });
}

} // namespace vexora
