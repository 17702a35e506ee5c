#include "rules/emoji_images.h"

#include "rules/message_row.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QRawFont>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextFragment>

namespace vexora {

namespace {

const QString imageScheme = u"image://emoji/"_qs;

// At the bubble's 14-pixel text size a colour emoji inks from 12 pixels above its baseline to
// 1 below: a 14-pixel box centred on the line holds that and leaves the line as tall as a line
// of letters.
constexpr int emojiHeight = 14;
// Code points an emoji's name may hold: a person with skin tones, joined to two others.
constexpr int longestEmoji = 16;

// Below U+2000 the text font draws everything an emoji sequence can start with.
bool mayHoldEmoji(QStringView text)
{
    // Surrogate units start at 0xD800 and pass this test, so every supplementary-plane emoji sends
    // the text on to the cluster scan.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2000; });
}

bool drawnByEmojiFont(char32_t codePoint)
{
    // Both fonts are built on first use and shared by later calls.
    static const QRawFont textFont = QRawFont::fromFont(bubbleTextFont());
    static const QRawFont emojiFont = [] {
        QFont font(u"Noto Color Emoji"_qs);
        font.setPixelSize(bubbleTextFont().pixelSize());
        return QRawFont::fromFont(font);
    }();
    return !textFont.supportsCharacter(codePoint) && emojiFont.supportsCharacter(codePoint);
}

char32_t firstCodePoint(QStringView cluster)
{
    // Only the cluster's first code point decides, so an emoji followed by a skin tone or joiner
    // is judged by its base.
    const QList<uint> codePoints = cluster.toUcs4();
    return codePoints.isEmpty() ? 0 : codePoints.first();
}

QString toPlainCharacters(QString text)
{
    for (QChar& c : text) {
        // A <br> written by escapedWords comes back from a QTextDocument as U+2028, and it leaves
        // here as '\n'.
        if (c == QChar::Nbsp) {
            c = u' ';
        } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = u'\n';
        }
    }
    return text;
}

QString imageTag(QStringView emoji)
{
    const EmojiBox box = emojiBox(emoji);
    return u"<img src=\"%1\" width=\"%2\" height=\"%3\" style=\"vertical-align:middle\">"_qs.arg(
        emojiImageUrl(emoji), QString::number(box.width), QString::number(box.height));
}

QString escapedWords(QStringView words)
{
    // Escaping runs before <br> is inserted, so the tag itself stays unescaped.
    return words.toString().toHtmlEscaped().replace(u'\n', u"<br>"_qs);
}

} // namespace

QList<EmojiRun> emojiRuns(QStringView text)
{
    QList<EmojiRun> runs;
    if (!mayHoldEmoji(text)) {
        return runs;
    }
    // For example, "hi 👋🏽" gives one run {3, 4}: the wave and its skin tone take two units each
    // and form one cluster.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = clusters.toNextBoundary();
        // toNextBoundary gives -1 once there is no further boundary, and that ends the scan
        // instead of looping.
        if (end <= start) {
            break;
        }
        if (drawnByEmojiFont(firstCodePoint(text.mid(start, end - start)))) {
            runs.append({ start, end - start });
        }
        start = end;
    }
    return runs;
}

QString emojiImageKey(QStringView emoji)
{
    QStringList parts;
    // For example, U+1F44B U+1F3FD gives "1f44b-1f3fd", in lower case with no leading zeros.
    for (const uint codePoint : emoji.toUcs4()) {
        parts.append(QString::number(codePoint, 16));
    }
    return parts.join(u'-');
}

QString emojiOfImageKey(QStringView key)
{
    const QList<QStringView> parts = key.split(u'-');
    if (key.isEmpty() || parts.size() > longestEmoji) {
        return {};
    }
    QString emoji;
    for (const QStringView part : parts) {
        bool ok = false;
        const uint codePoint = part.size() <= 6 ? part.toUInt(&ok, 16) : 0;
        // The string comparison refuses any spelling other than the one emojiImageKey writes, such
        // as upper case or leading zeros, so each emoji has a single accepted key.
        if (!ok || codePoint < 0x20 || codePoint > 0x10FFFF || QChar::isSurrogate(codePoint)
            || part.toString() != QString::number(codePoint, 16)) {
            return {};
        }
        emoji += QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
    }
    return emoji;
}

QString emojiImageUrl(QStringView emoji)
{
    return imageScheme + emojiImageKey(emoji);
}

QString emojiOfImageUrl(QStringView url)
{
    return url.startsWith(imageScheme) ? emojiOfImageKey(url.mid(imageScheme.size())) : QString();
}

EmojiBox emojiBox(QStringView emoji)
{
    // The cache is static and may be reached from several threads, so every lookup and insert
    // holds one mutex. Entries are never removed.
    static QMutex guard;
    static QHash<QString, EmojiBox> measured;
    const QMutexLocker locked(&guard);
    const QString key = emoji.toString();
    if (const auto known = measured.constFind(key); known != measured.cend()) {
        return *known;
    }
    const QFontMetricsF metrics(bubbleTextFont());
    // Where a middle-aligned object of this height has the line's baseline.
    const qreal baseline = emojiHeight / 2.0 + metrics.height() / 2 - metrics.descent();
    const qreal advance = metrics.horizontalAdvance(key);
    const EmojiBox box { qRound(advance), emojiHeight, baseline, advance };
    measured.insert(key, box);
    return box;
}

QImage drawEmoji(QStringView emoji, qreal devicePixelRatio)
{
    const EmojiBox box = emojiBox(emoji);
    // The buffer is scaled by the ratio while painting stays in box units, so a 14×14 box at ratio
    // 2 gives a 28×28-pixel image.
    QImage image(QSize(box.width, box.height) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(bubbleTextFont());
    painter.drawText(QPointF(0, box.baseline), emoji.toString());
    return image;
}

QList<QTextLayout::FormatRange> emojiImageWidths(QStringView text)
{
    QList<QTextLayout::FormatRange> formats;
    for (const EmojiRun& run : emojiRuns(text)) {
        const EmojiBox box = emojiBox(text.mid(run.start, run.length));
        QTextCharFormat rounded;
        rounded.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        // For example, an advance of 16.4 drawn as a 16-wide image gets −0.4 spacing.
        rounded.setFontLetterSpacing(box.width - box.glyphAdvance);
        formats.append({ static_cast<int>(run.start), static_cast<int>(run.length), rounded });
    }
    return formats;
}

QString richTextRun(QStringView words)
{
    QString html;
    qsizetype at = 0;
    for (const EmojiRun& run : emojiRuns(words)) {
        // The text before each run is escaped and then the run's tag follows. The text after the
        // last run is added on return.
        html += escapedWords(words.mid(at, run.start - at)) + imageTag(words.mid(run.start, run.length));
        at = run.start + run.length;
    }
    return html + escapedWords(words.mid(at));
}

QString plainTextOfRichText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text;
        for (auto part = block.begin(); !part.atEnd(); ++part) {
            const QTextFragment fragment = part.fragment();
            const QString emoji = fragment.charFormat().isImageFormat()
                ? emojiOfImageUrl(fragment.charFormat().toImageFormat().name())
                : QString();
            // Neighbouring images of the same emoji share a fragment, one character each.
            text += emoji.isEmpty() ? toPlainCharacters(fragment.text()) : emoji.repeated(fragment.length());
        }
        blocks.append(text);
    }
    // Blocks join with '\n', so HTML paragraphs come back as line breaks.
    return blocks.join(u'\n');
}

} // namespace vexora
