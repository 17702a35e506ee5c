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

// A blur of about nine pixels over a 280-pixel tile: shrinking to this many pixels and growing
// back smoothly spreads each point over its neighbours, at a fraction of a Gaussian's cost.
constexpr int blurGrid = 28;
constexpr QSize defaultTarget(280, 280);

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

QImage ThumbnailImageProvider::blurred(const QByteArray& bytes, const QSize& target)
{
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        return {};
    }
    const QImage small = image.scaled(QSize(blurGrid, blurGrid), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return small.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

QImage ThumbnailImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QByteArray bytes;
    {
        Store& shared = store();
        const QMutexLocker lock(&shared.mutex);
        bytes = shared.bytes.value(id);
    }
    const QSize target = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : defaultTarget;
    QImage image = blurred(bytes, target);
    if (size) {
        *size = image.size();
    }
    return image;
}

} // namespace vexora
