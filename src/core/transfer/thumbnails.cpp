/*
 * Makes preview images. A photo is decoded from bytes in memory, scaled and encoded as PNG. A
 * video has one frame rendered by ffmpegthumbnailer into a byte vector, which is then written into
 * the transfer folder through placeTransferFile(), which checks the session under its lock. Every
 * failure is logged and yields no value.
 */
#include "transfer/thumbnails.h"

#include "transfer/transfer_paths.h"
#include "util/ids.h"
#include "util/log.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <libffmpegthumbnailer/videothumbnailer.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vexora {

namespace {

constexpr int photoThumbnailWidth = 30;
constexpr int videoThumbnailSize = 300;

} // namespace

std::optional<QByteArray> getThumbnail(const QByteArray& bytes)
{
    QBuffer input;
    input.setData(bytes);
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull() || image.width() <= 0) {
        qCInfo(lcTransfer).noquote() << u"Thumbnail failed: "_qs + reader.errorString();
        return std::nullopt;
    }
    // The height keeps the aspect ratio at width 30: a 4000 × 3000 image gives 22.5, rounded to
    // 23, and a 3000 × 10 strip gives 0.1, raised to 1 so the scaled image is never empty.
    const int height = std::max(
        1, static_cast<int>(std::lround(static_cast<double>(image.height()) * photoThumbnailWidth / image.width())));
    // Both sides are already fixed, so the ratio is not recomputed.
    const QImage small = image.scaled(photoThumbnailWidth, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray png;
    QBuffer output(&png);
    output.open(QIODevice::WriteOnly);
    if (!small.save(&output, "PNG")) {
        qCInfo(lcTransfer).noquote() << u"Thumbnail failed: cannot encode PNG"_qs;
        return std::nullopt;
    }
    return png;
}

std::optional<QByteArray> getThumbnailVideo(const QString& file, TransferSession session)
{
    // The frame is made in memory and placed in one short step at the end: decoding takes a
    // while, and a logout in that time must find no file or folder of this job to come later.
    std::vector<uint8_t> frame;
    try {
        ffmpegthumbnailer::VideoThumbnailer thumbnailer(videoThumbnailSize, false, true, 8, false);
        thumbnailer.generateThumbnail(QFile::encodeName(file).toStdString(), ThumbnailerImageType::Png, frame);
    } catch (const std::exception& error) {
        qCInfo(lcTransfer).noquote() << u"Video thumbnail failed: "_qs + QString::fromLocal8Bit(error.what());
        return std::nullopt;
    }
    if (frame.empty()) {
        qCInfo(lcTransfer).noquote() << u"Video thumbnail failed: no frame was written"_qs;
        return std::nullopt;
    }
    QByteArray png(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
    try {
        // A fresh name, since placeTransferFile() opens the file as new only and fails on one that
        // exists.
        const QString path = placeTransferFile(session, newUuidHex() + u".png"_qs, png);
        qCInfo(lcTransfer).noquote() << u"thumbnail file path: "_qs + path;
    } catch (const TransferSessionEnded&) {
        qCInfo(lcTransfer).noquote() << u"Video thumbnail dropped: its session has ended"_qs;
        return std::nullopt;
    } catch (const std::exception& error) {
        qCInfo(lcTransfer).noquote() << u"Video thumbnail failed: "_qs + QString::fromLocal8Bit(error.what());
        return std::nullopt;
    }
    return png;
}

} // namespace vexora
