/*
 * Serves round avatar pictures fetched over HTTPS with the pairing's client certificate.
 * requestImageResponse returns an AvatarResponse at once and queues the fetch onto the network
 * client's thread. There it asks tls_ for a configuration, refuses anything that is not a valid
 * https address, and issues a GET. When the reply ends, its body or error goes to
 * AvatarResponse::finish, which decodes and crops the picture and emits finished. pairingTls is
 * the usual TlsSource, built from MasterController's tlsInfo.
 */
#include "platform/network_image_ssl.h"

#include "session/master_controller.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

#include <algorithm>

namespace vexora {

namespace {

// Given to setTransferTimeout: a fetch is aborted once no data has moved for 20 seconds.
constexpr int transferTimeoutMs = 20'000;

// Avatars are round: the centre square of the picture, scaled, outside the circle transparent.
QImage circularCrop(const QImage& picture, QSize requestedSize)
{
    // Example: a 400x300 picture asked for at 96x128 gives side 300 and target 96, so the crop
    // starts at x 50, y 0. Without a usable requested size, target stays 300.
    const int side = std::min(picture.width(), picture.height());
    const int target = requestedSize.isValid() && !requestedSize.isEmpty()
        ? std::min(requestedSize.width(), requestedSize.height())
        : side;
    const QImage square = picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side)
                              .scaled(target, target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The image starts uninitialised, so it is filled transparent first; anything outside the clip
    // circle then stays see-through.
    QImage round(target, target, QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, target, target));
    painter.setClipPath(circle);
    painter.drawImage(0, 0, square);
    return round;
}

class AvatarResponse final : public QQuickImageResponse {
public:
    explicit AvatarResponse(QSize requestedSize)
        : requestedSize_(requestedSize)
    {
    }

    QQuickTextureFactory* textureFactory() const override
    {
        // A null image makes the engine treat the load as failed and report errorString instead.
        return image_.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(image_);
    }
    QString errorString() const override { return error_; }

    // Called once, on the UI thread; the engine deletes the response after `finished`.
    void finish(const QByteArray& body, const QString& error)
    {
        // A transport error wins; a body that arrived but does not decode still counts as a
        // failure.
        if (error.isEmpty()) {
            const QImage image = QImage::fromData(body);
            if (image.isNull()) {
                error_ = u"Not a picture"_qs;
            } else {
                image_ = circularCrop(image, requestedSize_);
            }
        } else {
            error_ = error;
        }
        emit finished();
    }

private:
    QSize requestedSize_;
    QImage image_;
    QString error_;
};

} // namespace

// The client has no parent, so it belongs to the constructing thread; the destructor hands it to
// that thread's event loop rather than deleting it at once.
NetworkImageSSL::NetworkImageSSL(TlsSource tls)
    : tls_(std::move(tls))
    , network_(new QNetworkAccessManager)
{
}

NetworkImageSSL::~NetworkImageSSL()
{
    network_->deleteLater();
}

std::optional<QSslConfiguration> NetworkImageSSL::pairingTls()
{
    const auto& info = MasterController::instance().tlsInfo;
    // Without pairing material there is no configuration, and requestImageResponse then refuses
    // every fetch.
    if (!info) {
        return std::nullopt;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> chain = QSslCertificate::fromData(info->certificateChain, QSsl::Pem);
    // An empty chain leaves the default configuration's local chain as it was.
    if (!chain.isEmpty()) {
        config.setLocalCertificateChain(chain);
    }
    // The key is read as PEM-encoded RSA.
    config.setPrivateKey(QSslKey(info->privateKey, QSsl::Rsa, QSsl::Pem));
    // Only the pairing's own authorities vouch for the server, not the system roots.
    config.setCaCertificates(QSslCertificate::fromData(info->trustedCertificates, QSsl::Pem));
    // With VerifyPeer the handshake fails unless the server's chain leads to one of the CA
    // certificates set above.
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
}

QQuickImageResponse* NetworkImageSSL::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto* response = new AvatarResponse(requestedSize);
    const QUrl url(QUrl::fromPercentEncoding(id.toUtf8()));
    // The engine asks from its loader thread; the network client and the session live on the
    // UI thread. Queued also when asked on the UI thread: `finished` must come after the caller
    // has connected to it.
    QMetaObject::invokeMethod(
        network_,
        [this, response, url] {
            // An empty TlsSource counts the same as one that returns nothing.
            const auto tls = tls_ ? tls_() : std::nullopt;
            // Invalid or non-https addresses get the same failure as missing TLS, without any
            // request being made.
            if (!tls || !url.isValid() || url.scheme() != u"https") {
                response->finish({}, u"No picture"_qs);
                return;
            }
            QNetworkRequest request(url);
            request.setSslConfiguration(*tls);
            request.setTransferTimeout(transferTimeoutMs);
            QNetworkReply* reply = network_->get(request);
            // With the reply as context object, the handler goes away with the reply. Only HTTP
            // status 200 counts as success, so a 204 or a redirect status is reported as failed.
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, response] {
                const bool ok = reply->error() == QNetworkReply::NoError
                    && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
                response->finish(ok ? reply->readAll() : QByteArray(), ok ? QString() : reply->errorString());
                reply->deleteLater();
            });
        },
        Qt::QueuedConnection);
    // Returned before the fetch starts; the engine learns the outcome only through finished.
    return response;
}

} // namespace vexora
