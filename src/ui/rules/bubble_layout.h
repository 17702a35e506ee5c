#pragma once

#include "model/message.h"

#include <QColor>
#include <QDesktopServices>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace vexora {

// Invisible characters appended to a bubble's text so its last line keeps room for the time
// (and, on sent messages, the ticks): blanks closed by a narrow no-break space.
[[nodiscard]] QString timeTrailer(bool isReceived);
// The same trailer, lengthened by as many blanks as it takes to be at least `room` wide in `font`:
// in some fonts the blanks are narrower than the time row they stand for.
[[nodiscard]] QString timeTrailer(bool isReceived, const QFont& font, qreal room);

struct TextTimeLayout {
    QString shownText; // the text with the trailer, or with a line break when the time needs its own line
    bool timeOnOwnLine = false;
};

// Measures the text alone and with the trailer, wrapped at `maxWidth`; when a text of two or
// more lines would be changed by the trailer, the time goes to a line of its own.
// `room` is the width the time row needs at the end of the last line (0: the plain trailer).
[[nodiscard]] TextTimeLayout layoutTextWithTime(
    const QString& text, bool isReceived, const QFont& font, qreal maxWidth, qreal room = 0);

// How wide the time row is drawn: the time text in `timeFont`, then for each mark (the clock or
// error sign, the ticks) a gap and a 12-pixel icon; plus the gap that keeps it off the text.
[[nodiscard]] qreal timeRowRoom(const QString& timeText, const QFont& timeFont, int marks);

// The widest line of the text wrapped at `maxWidth` in `font`, and its height.
[[nodiscard]] QSizeF paragraphSize(const QString& text, const QFont& font, qreal maxWidth);

// Width of the quote above a reply's text: the width the reply's text takes (with its trailer
// where that stays on the text's last line), never below 200.
[[nodiscard]] qreal quoteBoxWidth(const QString& quotingText, const QFont& font, qreal limitWidth);

// The one-line summary of a quoted message: "Image", "Video" or "File" for attachments,
// otherwise the text with line breaks turned into blanks.
[[nodiscard]] QString getTextMessage(const Message& quoted);

// Ten digits, blanks and a "~" nickname become {digits, nickname}; any other sender {sender, ""}.
[[nodiscard]] QStringList splitSenderName(const QString& sender);
// Where those two parts stand in the sender text (a missing nickname is empty).
struct SenderNameParts {
    qsizetype nameStart = 0;
    qsizetype nameLength = 0;
    qsizetype nicknameStart = 0;
    qsizetype nicknameLength = 0;
};
[[nodiscard]] SenderNameParts senderNameParts(const QString& sender);

// Where a tapped link leads: as it is when it mentions http(s); a phone number as "tel:" and an
// e-mail address as "mailto:"; any other text with "https://" in front.
[[nodiscard]] QUrl linkTarget(const QString& link);

// The message's rich text with the link whose anchor target is `hoveredAnchor` underlined: links
// are drawn without the underline and get it only while the pointer is over them. Any other
// anchor, or none, leaves the text as it is.
[[nodiscard]] QString withHoveredLink(const QString& linkedHtml, const QString& hoveredAnchor);

// Opens a tapped link with `open` (the desktop's default handler unless told otherwise); a target
// that cannot be opened is written to the log as "Could not launch <link>" and nothing else happens.
using UrlOpener = std::function<bool(const QUrl&)>;
bool launchInBrowser(const QString& link, const UrlOpener& open = &QDesktopServices::openUrl);

// The reply and context-menu buttons appear on hover only for settled, not withdrawn messages.
[[nodiscard]] bool showsHoverActions(const Message& message);

// Status cards of types -3 and -6 are pale yellow, others pale blue (ARGB).
[[nodiscard]] quint32 statusCardColor(int type);

// The bubble's card: light green when sent, white when received; when the page highlights it,
// blue-grey at 40 % (sent) or white at 24 % (received).
[[nodiscard]] QColor bubbleColor(bool isReceived, bool highlighted);
// Sent bubbles are never narrower than 110 pixels (room for the time row), received ones 10.
[[nodiscard]] qreal bubbleMinimumWidth(bool isReceived);
// The widest a message text may be laid out: half the window less the list's margin, at least 200.
[[nodiscard]] qreal bubbleTextWidthFor(qreal windowWidth);
// The colour of a sender's name, of the name above a quote and of the reply box's stripe: from
// the whole sender text, so two members with the same initial still tell apart.
[[nodiscard]] QColor senderColor(const QString& sender);

} // namespace vexora
