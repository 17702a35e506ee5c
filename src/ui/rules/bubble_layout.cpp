#include "rules/bubble_layout.h"

#include "rules/avatar.h"
#include "rules/emoji_images.h"
#include "rules/file_kinds.h"
#include "rules/palette.h"
#include "util/log.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

namespace vexora {

namespace {

constexpr int sentTrailerBlanks = 22;
constexpr int receivedTrailerBlanks = 19;
constexpr qreal changeTolerance = 0.001;
constexpr qreal minimumQuoteWidth = 200;
constexpr qreal minimumTextWidth = 200;
constexpr qreal listMargin = 16;
constexpr qreal timeRowSpacing = 4;
constexpr qreal markSize = 12;
// Time texts (date and minute) kept measured: a few days of busy conversation.
constexpr qsizetype keptTimeWidths = 4096;

} // namespace

QString timeTrailer(bool isReceived)
{
    return QString(isReceived ? receivedTrailerBlanks : sentTrailerBlanks, u' ') + QChar(0x202F);
}

QString timeTrailer(bool isReceived, const QFont& font, qreal room)
{
    QString trailer = timeTrailer(isReceived);
    const QFontMetricsF metrics(font);
    // Blanks go in front of the closing no-break space, which keeps them from being dropped at
    // the end of the line.
    while (metrics.horizontalAdvance(trailer) < room) {
        trailer.prepend(u' ');
    }
    return trailer;
}

qreal timeRowRoom(const QString& timeText, const QFont& timeFont, int marks)
{
    // A scrolling list decides rows by the thousand, all in the one time font and many within
    // the same minute: each time text is measured once.
    thread_local QFont measuredFont;
    thread_local QHash<QString, qreal> widths;
    if (measuredFont != timeFont) {
        measuredFont = timeFont;
        widths.clear();
    }
    auto width = widths.constFind(timeText);
    if (width == widths.cend()) {
        if (widths.size() > keptTimeWidths) {
            widths.clear();
        }
        width = widths.insert(timeText, QFontMetricsF(timeFont).horizontalAdvance(timeText));
    }
    return *width + marks * (timeRowSpacing + markSize) + timeRowSpacing;
}

namespace {

struct Paragraph {
    QSizeF size;
    int lines = 0;
};

Paragraph layOut(const QString& text, const QFont& font, qreal maxWidth)
{
    QTextLayout layout(text, font);
    layout.setFormats(emojiImageWidths(text)); // as the bubble draws its emoji
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    Paragraph paragraph;
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
        paragraph.size.setWidth(std::max(paragraph.size.width(), line.naturalTextWidth()));
        ++paragraph.lines;
    }
    layout.endLayout();
    paragraph.size.setHeight(height);
    return paragraph;
}

struct Measured {
    Paragraph alone;
    Paragraph withTrailer;
    // A one-line text always keeps the trailer (its bubble widens); a longer one gives the time a
    // line of its own when the trailer would change the paragraph. One line is told by the line
    // count rather than a pixel height, so the rule holds for any font's line spacing.
    [[nodiscard]] bool timeNeedsOwnLine() const
    {
        const bool changed = withTrailer.size.width() > alone.size.width() + changeTolerance
            || withTrailer.size.height() > alone.size.height() + changeTolerance;
        return alone.lines >= 2 && changed;
    }
};

Measured measure(const QString& text, bool isReceived, const QFont& font, qreal maxWidth)
{
    return { layOut(text, font, maxWidth), layOut(text + timeTrailer(isReceived), font, maxWidth) };
}

} // namespace

QSizeF paragraphSize(const QString& text, const QFont& font, qreal maxWidth)
{
    return layOut(text, font, maxWidth).size;
}

TextTimeLayout layoutTextWithTime(const QString& text, bool isReceived, const QFont& font, qreal maxWidth, qreal room)
{
    const QString trailer = timeTrailer(isReceived, font, room);
    // Most messages are one line, which always keeps the trailer: no second measurement for them.
    const Paragraph alone = layOut(text, font, maxWidth);
    if (alone.lines >= 2 && Measured { alone, layOut(text + trailer, font, maxWidth) }.timeNeedsOwnLine()) {
        return { text + u'\n', true };
    }
    return { text + trailer, false };
}

qreal quoteBoxWidth(const QString& quotingText, const QFont& font, qreal limitWidth)
{
    const Measured measured = measure(quotingText, false, font, limitWidth);
    const qreal width = measured.timeNeedsOwnLine() ? measured.alone.size.width() : measured.withTrailer.size.width();
    return std::max(width, minimumQuoteWidth);
}

QString getTextMessage(const Message& quoted)
{
    if (!quoted.isFile) {
        return QString(quoted.text()).replace(u'\n', u' ');
    }
    return fileKindWord(quoted.fileData ? quoted.fileData->fileType : OtherFileKind);
}

SenderNameParts senderNameParts(const QString& sender)
{
    // "\s" as JavaScript reads it; "\w" is ASCII.
    static const QRegularExpression numberAndNickname(
        u"([0-9]{10})[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
        u"\\x{3000}\\x{FEFF}]+(~[A-Za-z0-9_]+)"_qs);
    const QRegularExpressionMatch match = numberAndNickname.match(sender);
    if (!match.hasMatch()) {
        return { 0, sender.size(), sender.size(), 0 };
    }
    return { match.capturedStart(1), match.capturedLength(1), match.capturedStart(2), match.capturedLength(2) };
}

QStringList splitSenderName(const QString& sender)
{
    const SenderNameParts parts = senderNameParts(sender);
    return { sender.mid(parts.nameStart, parts.nameLength), sender.mid(parts.nicknameStart, parts.nicknameLength) };
}

QUrl linkTarget(const QString& link)
{
    const bool hasScheme = link.contains(u"https"_qs) || link.contains(u"http"_qs);
    if (!hasScheme) {
        // The other two kinds of link the text detects; as web addresses they would lead nowhere.
        static const QRegularExpression phoneNumber(u"^[+0][0-9]+[0-9-]+[0-9]$"_qs);
        static const QRegularExpression emailAddress(u"^[^@\\s]+@([^@\\s]+\\.)+[^@\\W]+$"_qs);
        const QString trimmed = link.trimmed();
        if (phoneNumber.match(trimmed).hasMatch()) {
            return QUrl(u"tel:"_qs + trimmed);
        }
        if (emailAddress.match(trimmed).hasMatch()) {
            return QUrl(u"mailto:"_qs + trimmed);
        }
    }
    const QString address = hasScheme ? link : u"https://"_qs + link;
    return QUrl(address.trimmed());
}

QString withHoveredLink(const QString& linkedHtml, const QString& hoveredAnchor)
{
    if (hoveredAnchor.isEmpty()) {
        return linkedHtml;
    }
    // The closing quote keeps "link:1" from matching "link:12".
    const qsizetype start = linkedHtml.indexOf(u"<a href=\""_qs + hoveredAnchor.toHtmlEscaped() + u'"');
    if (start < 0) {
        return linkedHtml;
    }
    static const QString plain = u"text-decoration:none"_qs;
    const qsizetype style = linkedHtml.indexOf(plain, start);
    if (style < 0 || style > linkedHtml.indexOf(u'>', start)) {
        return linkedHtml;
    }
    QString html = linkedHtml;
    return html.replace(style, plain.size(), u"text-decoration:underline"_qs);
}

bool launchInBrowser(const QString& link, const UrlOpener& open)
{
    const QUrl target = linkTarget(link);
    const bool addressed = !target.host().isEmpty() || target.scheme() == u"tel"_qs || target.scheme() == u"mailto"_qs;
    if (!target.isValid() || !addressed || !open(target)) {
        qCInfo(lcUi).noquote() << u"Could not launch "_qs + link;
        return false;
    }
    return true;
}

bool showsHoverActions(const Message& message)
{
    return message.type != Message::WithdrawnType && !message.isPending;
}

quint32 statusCardColor(int type)
{
    const Palette& palette = currentPalette();
    return (type == -3 || type == -6 ? palette.noticeCard : palette.statusCard).rgba();
}

QColor bubbleColor(bool isReceived, bool highlighted)
{
    const Palette& palette = currentPalette();
    if (!highlighted) {
        return isReceived ? palette.receivedBubble : palette.sentBubble;
    }
    return isReceived ? palette.receivedBubbleHighlighted : palette.sentBubbleHighlighted;
}

qreal bubbleMinimumWidth(bool isReceived)
{
    return isReceived ? 10 : 110;
}

qreal bubbleTextWidthFor(qreal windowWidth)
{
    return std::max(minimumTextWidth, windowWidth / 2 - listMargin);
}

QColor senderColor(const QString& sender)
{
    return QColor::fromRgba(display::VXColorGenerator::getColor(sender));
}

} // namespace vexora
