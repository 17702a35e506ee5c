#pragma once

#include <QByteArray>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

namespace vexora {

// "image://thumbnail/<id>": an attachment's preview, blurred and scaled to cover the requested
// size. Decoding runs wherever the engine asks (Image.asynchronous: off the UI thread), so the
// bytes are handed over through a small locked store.
class ThumbnailImageProvider final : public QQuickImageProvider {
public:
    ThumbnailImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // Makes the bytes available and returns their image source; equal bytes share one id.
    [[nodiscard]] static QString publish(const QByteArray& bytes);
    // The decoded, blurred picture of these bytes at `target` (null when they are no image).
    [[nodiscard]] static QImage blurred(const QByteArray& bytes, const QSize& target);
};

} // namespace vexora
