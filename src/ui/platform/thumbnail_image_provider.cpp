#include "platform/thumbnail_image_provider.h"

#include <QCache>
#include <QCryptographicHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace vexora {

namespace {

// The previews used least recently go first; a tile shown again publishes its bytes again.
struct Store {
    QMutex mutex;
    QCache<QString, QByteArray> bytes { ThumbnailImageProvider::storeBudgetBytes };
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
    if (shared.bytes.object(id) == nullptr) { // a look-up also marks it as just used
        shared.bytes.insert(id, new QByteArray(bytes), std::max<qsizetype>(1, bytes.size()));
    }
    return u"image://thumbnail/"_qs + id;
}

void ThumbnailImageProvider::clear()
{
    Store& shared = store();
    const QMutexLocker lock(&shared.mutex);
    shared.bytes.clear();
}

qsizetype ThumbnailImageProvider::storedBytes()
{
    Store& shared = store();
    const QMutexLocker lock(&shared.mutex);
    return shared.bytes.totalCost();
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
        if (const QByteArray* held = shared.bytes.object(id)) {
            bytes = *held;
        }
    }
    Q_UNUSED(requestedSize) // drawn at any size from the small picture
    QImage image = blurred(bytes);
    if (size) {
        *size = image.size();
    }
    return image;
}

} // namespace vexora
