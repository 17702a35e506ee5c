#include "platform/qr_image_provider.h"

#include "util/log.h"

#include <QDebug>
#include <QUrl>

#include <qrencode.h>

#include <memory>

namespace vexora {

namespace {

// Width of the white border around the code, in modules, on each side.
constexpr int quietZone = 4;

} // namespace

QrImageProvider::QrImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage QrImageProvider::encode(const QByteArray& text)
{
    // Error correction and version: the encoder's defaults for 8-bit data.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_L), &QRcode_free);
    if (!code) {
        return {};
    }
    const int modules = code->width;
    // Example: a version 1 code is 21 modules wide, so the image is 21 + 2 * 4 = 29 pixels square.
    const int side = modules + 2 * quietZone;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < modules; ++y) {
        uchar* line = image.scanLine(y + quietZone);
        for (int x = 0; x < modules; ++x) {
            // In libqrencode's output, the lowest bit of each byte marks a dark module; the other
            // bits are left alone.
            if (code->data[y * modules + x] & 1) {
                line[x + quietZone] = 0;
            }
        }
    }
    return image;
}

QImage QrImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage image = encode(QUrl::fromPercentEncoding(id.toLatin1()).toUtf8());
    if (image.isNull()) {
        qCInfo(lcPlatform).noquote() << u"Could not draw the QR code"_qs;
        image = QImage(1, 1, QImage::Format_Grayscale8);
        image.fill(255);
    }
    // The size reported to the engine is the unscaled one, one pixel per module.
    if (size) {
        *size = image.size();
    }
    if (requestedSize.isValid() && !requestedSize.isEmpty()) {
        // Whole modules only: nearest-neighbour keeps the edges sharp.
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    return image;
}

} // namespace vexora
