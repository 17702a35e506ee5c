#pragma once

#include "model/message.h"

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

struct TextTimeLayout {
    QString shownText; // the text with the trailer, or with a line break when the time needs its own line
    bool timeOnOwnLine = false;
};

// Measures the text alone and with the trailer, wrapped at `maxWidth`; when a text of two or
// more lines would be changed by the trailer, the time goes to a line of its own.
[[nodiscard]] TextTimeLayout layoutTextWithTime(
    const QString& text, bool isReceived, const QFont& font, qreal maxWidth);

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

// Where a tapped link leads: as it is when it mentions http(s); a phone number as "tel:" and an
// e-mail address as "mailto:"; any other text with "https://" in front.
[[nodiscard]] QUrl linkTarget(const QString& link);

// Opens a tapped link with `open` (the desktop's default handler unless told otherwise); a target
// that cannot be opened is written to the log as "Could not launch <link>" and nothing else happens.
using UrlOpener = std::function<bool(const QUrl&)>;
bool launchInBrowser(const QString& link, const UrlOpener& open = &QDesktopServices::openUrl);

// The reply and context-menu buttons appear on hover only for settled, not withdrawn messages.
[[nodiscard]] bool showsHoverActions(const Message& message);

// Status cards of types -3 and -6 are pale yellow, others pale blue (ARGB).
[[nodiscard]] quint32 statusCardColor(int type);

} // namespace vexora
