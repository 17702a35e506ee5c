#pragma once

#include <QImage>
#include <QQuickImageProvider>

namespace vexora {

// "image://emoji/<key>": the emoji a bubble's rich text shows as an image
// (rules/emoji_images.h), drawn at the screens' pixel ratio. A name that is no emoji's gives
// no image and one line in the log.
class EmojiImageProvider final : public QQuickImageProvider {
public:
    EmojiImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// Copies of a bubble's text (the copy key, the mouse's selection) carry plain text with each
// emoji image read as U+FFFC: the clipboard is given the emoji's characters instead. Once per
// process.
void keepEmojiInCopiedText();

} // namespace vexora
