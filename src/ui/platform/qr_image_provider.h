#pragma once

#include <QImage>
#include <QQuickImageProvider>

namespace vexora {

// Draws the code of the text after "image://qr/" (percent-encoded) as black modules on white
// with the usual four-module quiet zone.
class QrImageProvider final : public QQuickImageProvider {
public:
    QrImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // Null when the text cannot be encoded.
    [[nodiscard]] static QImage encode(const QByteArray& text);
};

} // namespace vexora
