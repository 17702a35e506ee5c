#pragma once

#include <QByteArray>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

namespace vexora {

// "image://thumbnail/<id>": an attachment's preview, blurred: a picture of a few pixels that the
// tile draws smoothly scaled to its size. Decoding runs wherever the engine asks (Image.asynchronous: off the UI
// thread), so the bytes are handed over through a small locked store.
class ThumbnailImageProvider final : public QQuickImageProvider {
public:
    // What a screenful or two of tiles needs (a video's preview is some 100 KB).
    static constexpr qsizetype storeBudgetBytes = 32 * 1024 * 1024;

    ThumbnailImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // Makes the bytes available and returns their image source; equal bytes share one id. The
    // store is bounded: the previews used least recently are dropped first.
    [[nodiscard]] static QString publish(const QByteArray& bytes);
    // Logout: drops every preview of the ended session.
    static void clear();
    // What the store holds, in bytes.
    [[nodiscard]] static qsizetype storedBytes();
    // The decoded picture of these bytes shrunk for the blur (null when they are no image).
    [[nodiscard]] static QImage blurred(const QByteArray& bytes);
};

} // namespace vexora
