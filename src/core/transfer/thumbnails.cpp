#include "transfer/thumbnails.h"

#include "transfer/transfer_paths.h"
#include "util/ids.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <libffmpegthumbnailer/videothumbnailer.h>

#include <cmath>
#include <stdexcept>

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
        qInfo().noquote() << u"Thumbnail failed: "_qs + reader.errorString();
        return std::nullopt;
    }
    const int height = std::max(
        1, static_cast<int>(std::lround(static_cast<double>(image.height()) * photoThumbnailWidth / image.width())));
    const QImage small = image.scaled(photoThumbnailWidth, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray png;
    QBuffer output(&png);
    output.open(QIODevice::WriteOnly);
    if (!small.save(&output, "PNG")) {
        qInfo().noquote() << u"Thumbnail failed: cannot encode PNG"_qs;
        return std::nullopt;
    }
    return png;
}

std::optional<QByteArray> getThumbnailVideo(const QString& file)
{
    QString path;
    try {
        path = QDir(transferFolderPath()).filePath(newUuidHex() + u".png"_qs);
        qInfo().noquote() << u"thumbnail file path: "_qs + path;
        // Made here, new and for the user alone; the generator then writes into it as it is.
        QFile reserved(path);
        if (!reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
            throw std::runtime_error("cannot create " + path.toStdString());
        }
        reserved.close();
        ffmpegthumbnailer::VideoThumbnailer thumbnailer(videoThumbnailSize, false, true, 8, false);
        thumbnailer.generateThumbnail(
            QFile::encodeName(file).toStdString(), ThumbnailerImageType::Png, QFile::encodeName(path).toStdString());
    } catch (const std::exception& error) {
        qInfo().noquote() << u"Video thumbnail failed: "_qs + QString::fromLocal8Bit(error.what());
        if (!path.isEmpty()) {
            QFile::remove(path); // the generator leaves an empty file behind
        }
        return std::nullopt;
    }
    QFile png(path);
    const QByteArray bytes = png.open(QIODevice::ReadOnly) ? png.readAll() : QByteArray();
    if (bytes.isEmpty()) {
        qInfo().noquote() << u"Video thumbnail failed: no frame was written"_qs;
        QFile::remove(path);
        return std::nullopt;
    }
    return bytes;
}

} // namespace vexora
