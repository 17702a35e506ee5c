#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTextLayout>

namespace vexora {

// A bubble's rich text shows its emoji as images drawn once per emoji: the colour emoji font
// keeps no glyph cache, so every time a text with an emoji is measured or drawn the font
// engine decodes the emoji's bitmap again, several times for each row of a scrolling list.
// The image stands where the glyph would, as wide and on the same rows of the line, and
// copying the text gives the emoji's characters back.

// An emoji in a text, in UTF-16 units: a whole grapheme cluster (skin tone, joined people,
// flag, presentation selector and all) that the bubble's text font cannot draw and the colour
// emoji font can.
struct EmojiRun {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const EmojiRun&, const EmojiRun&) = default;
};
[[nodiscard]] QList<EmojiRun> emojiRuns(QStringView text);

// The name of an emoji's image: its code points in lower-case hex joined by "-"
// ("1f44b-1f3fd"); and back. Anything that is not such a name gives an empty emoji.
[[nodiscard]] QString emojiImageKey(QStringView emoji);
[[nodiscard]] QString emojiOfImageKey(QStringView key);
// "image://emoji/<key>", and the emoji of such an address (empty for any other).
[[nodiscard]] QString emojiImageUrl(QStringView emoji);
[[nodiscard]] QString emojiOfImageUrl(QStringView url);

// Where an emoji's image stands in a line of the bubble's text: as wide as the emoji's
// advance, `height` pixels tall, centred on the line (vertical-align: middle) so the line
// keeps its height, with the emoji's baseline `baseline` pixels below the image's top.
struct EmojiBox {
    int width = 0;
    int height = 0;
    qreal baseline = 0;
    qreal glyphAdvance = 0; // the emoji's own advance, which `width` rounds
};
// Measured once per emoji.
[[nodiscard]] EmojiBox emojiBox(QStringView emoji);
// The emoji drawn in the bubble's text font into its box, `devicePixelRatio` pixels a point.
[[nodiscard]] QImage drawEmoji(QStringView emoji, qreal devicePixelRatio);

// Laid out with these formats, a plain text in the bubble's text font measures as wide as its
// rich text with the emoji images: each emoji's advance is rounded as its image's width is.
[[nodiscard]] QList<QTextLayout::FormatRange> emojiImageWidths(QStringView text);

// A run of plain text as rich text: escaped, line breaks kept, emoji as their images.
[[nodiscard]] QString richTextRun(QStringView words);
// What a piece of rich text reads as plain text, as a copy of it gives it, with each emoji
// image read as the emoji's characters. Other images and a text's own U+FFFC stay as they are.
[[nodiscard]] QString plainTextOfRichText(const QString& html);

} // namespace vexora
