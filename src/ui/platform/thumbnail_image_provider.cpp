#include "platform/thumbnail_image_provider.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace vexora {

namespace {

struct Store {
    QMutex mutex;
    QHash<QString, QByteArray> bytes;
};

Store& store()
{
    static Store instance;
    return instance;
}

// A blur of about nine pixels over a 280-pixel tile: shrunk to this many pixels, the picture is
// drawn back at the tile's size with smooth scaling, which spreads each point over its
// neighbours. Only the small picture is held, a few KB per tile instead of 300.
constexpr int blurGrid = 28;

} // namespace

ThumbnailImageProvider::ThumbnailImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QString ThumbnailImageProvider::publish(const QByteArray& bytes)
{
    const QString id = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    Store& shared = store();
    const QMutexLocker lock(&shared.mutex);
    shared.bytes.insert(id, bytes);
    return u"image://thumbnail/"_qs + id;
}

QImage ThumbnailImageProvider::blurred(const QByteArray& bytes)
{
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        return {};
    }
    return image.scaled(QSize(blurGrid, blurGrid), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage ThumbnailImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QByteArray bytes;
    {
        Store& shared = store();
        const QMutexLocker lock(&shared.mutex);
        bytes = shared.bytes.value(id);
    }
    Q_UNUSED(requestedSize) // drawn at any size from the small picture
    QImage image = blurred(bytes);
    if (size) {
        *size = image.size();
    }
    return image;
}

} // namespace vexora
