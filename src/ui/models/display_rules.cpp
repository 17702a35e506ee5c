/*
 * Turns conversation, message and configuration data into the texts, colours, sizes and flags that
 * the conversation list, avatars, menus and QR page show. Each function works only from its
 * arguments and the palette in use at the call. The one exception is the sender colour list, which
 * is read once during static initialisation. generateSubtitle builds on getColorForMessage, which
 * in turn builds on the message marks that bubbles also use.
 */
#include "display_rules.h"

#include "conversation/message_marks.h"
#include "model/conversation.h"
#include "model/message.h"
#include "platform/icon_font.h"
#include "rules/palette.h"

#include <QDateTime>
#include <QLocale>

#include <cstdlib>

namespace vexora::display {

namespace {

constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;
// Texts longer than this limit are cut to cutTextLength units; see shortenedMessageText.
constexpr qsizetype shortTextLimit = 64;
constexpr qsizetype cutTextLength = 30;

} // namespace

QString timestampToLastSeen(qint64 timeMs, qint64 nowMs)
{
    // A zero or negative time means no time is known, so the result is empty text.
    if (timeMs < 1) {
        return {};
    }
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(timeMs);
    const qint64 elapsed = nowMs - timeMs;
    // A negative elapsed time (a time after nowMs) also lands here, and the trailing space in the
    // format is part of the text.
    if (elapsed < dayMs) {
        return time.toString(u"HH:mm "_qs);
    }
    // Counts whole 24-hour periods, not calendar dates: 36 hours back gives 1 and "Yesterday", and
    // 3.5 days back gives 3 and a weekday name.
    const qint64 days = elapsed / dayMs;
    if (days == 1) {
        return u"Yesterday"_qs;
    }
    if (days < 7) {
        // Weekday names are always in US English, whatever the system locale.
        return QLocale(QLocale::English, QLocale::UnitedStates).toString(time, u"dddd"_qs);
    }
    return time.toString(u"dd/MM/yyyy"_qs);
}

QString getInitials(const QString& name, bool isGroup)
{
    // An empty name gives an empty string; the group "team alpha" gives "TE".
    return name.left(isGroup ? 2 : 1).toUpper();
}

QString getProperUrl(const QString& url)
{
    // An address that already contains a double-slashed https is kept as it is.
    if (url.contains(u"https://")) {
        return url;
    }
    QString fixed = url;
    const qsizetype at = fixed.indexOf(u"https:/");
    if (at >= 0) {
        fixed.replace(at, 7, u"https://"_qs);
    }
    return fixed;
}

// Filled from the palette once, during static initialisation. getColor picks from this list, not
// from the palette in use at the call.
const QList<QRgb> VXColorGenerator::MATERIAL = currentPalette().senderColors;

QRgb VXColorGenerator::getColor(const QString& text)
{
    // "#" short-circuits to the unnamed-avatar colour. avatarColor sends empty names here, so any
    // name starting with "#" gets the same colour.
    if (text == u"#") {
        return currentPalette().unnamedAvatar.rgba();
    }
    // qHash with seed 0 is stable for the same text within and across runs.
    const auto hash = static_cast<qint64>(static_cast<int>(qHash(text, 0)));
    return MATERIAL.at(static_cast<qsizetype>(std::llabs(hash) % MATERIAL.size()));
}

QRgb avatarColor(const QString& name)
{
    // Only the first character counts, so "Ann" and "Alex" share a colour.
    return VXColorGenerator::getColor(name.isEmpty() ? u"#"_qs : name.left(1));
}

// The same mark the bubble line shows; the row only names it in its own terms.
TickKind getColorForMessage(const Message& message)
{
    switch (summaryMark(message)) {
    case MessageMark::None:
        return TickKind::None;
    case MessageMark::Sending:
        return TickKind::Pending;
    case MessageMark::Failed:
        return TickKind::Failed;
    case MessageMark::Sent:
        return TickKind::Sent;
    case MessageMark::Delivered:
        return TickKind::Delivered;
    case MessageMark::Read:
        return TickKind::Read;
    }
    // Reached only for a value outside the enumerators; it falls back to no tick.
    return TickKind::None;
}

QString tickKindName(TickKind kind)
{
    switch (kind) {
    case TickKind::None:
        return {};
    case TickKind::Pending:
        return u"pending"_qs;
    case TickKind::Failed:
        return u"failed"_qs;
    case TickKind::Sent:
        return u"sent"_qs;
    case TickKind::Delivered:
        return u"delivered"_qs;
    case TickKind::Read:
        return u"read"_qs;
    }
    return {};
}

QString shortenedMessageText(const QString& text)
{
    // A text of exactly 64 units stays whole; one of 65 units is cut to 30, with nothing appended.
    return text.size() <= shortTextLimit ? text : text.left(cutTextLength);
}

Subtitle generateSubtitle(const Conversation& conversation)
{
    Subtitle subtitle;
    if (conversation.messageCount() == 0) {
        return subtitle;
    }
    // Row 0 is taken as the newest message; an empty conversation has already returned the empty
    // subtitle.
    const Message& newest = *conversation.messageAt(0);
    // In a one-to-one conversation, a newest status message leaves the subtitle empty, tick
    // included; a group shows it.
    if (!conversation.isGroup && newest.isStatus) {
        return subtitle;
    }
    // The tick is set for file and text subtitles alike.
    subtitle.tick = getColorForMessage(newest);
    if (newest.isFile) {
        subtitle.kind = Subtitle::Kind::File;
        subtitle.italic = true;
        // A file message without file data reads "other" but draws the generic file icon.
        // Otherwise type 0 is an image, 1 a video and any other value a file.
        if (!newest.fileData) {
            subtitle.text = u"other"_qs;
            subtitle.fileIcon = u"file"_qs;
        } else if (newest.fileData->fileType == 0) {
            subtitle.text = u"Image"_qs;
            subtitle.fileIcon = u"image"_qs;
        } else if (newest.fileData->fileType == 1) {
            subtitle.text = u"Video"_qs;
            subtitle.fileIcon = u"video"_qs;
        } else {
            subtitle.text = u"File"_qs;
            subtitle.fileIcon = u"file"_qs;
        }
        return subtitle;
    }
    subtitle.kind = Subtitle::Kind::Text;
    subtitle.text = shortenedMessageText(newest.text);
    // Only a withdrawn message puts a text subtitle in italics; file subtitles are always italic.
    subtitle.italic = newest.type == Message::WithdrawnType;
    return subtitle;
}

PeerLight peerLight(bool online)
{
    if (online) {
        return { IconFont::PhoneConnected, 24, 16, currentPalette().online };
    }
    return { IconFont::PhoneNotConnected, 28, 20, currentPalette().offline };
}

RowLook conversationRowLook(bool isSelected, Subtitle::Kind kind)
{
    constexpr int normal = 400;
    constexpr int demiBold = 600;
    // The open row gets the same colour for its ground and its hover, so pointing at it changes
    // nothing. Only a text subtitle turns demi-bold there.
    if (isSelected) {
        const QColor ground = currentPalette().selectedRow;
        return { currentPalette().textEmphasis, kind == Subtitle::Kind::Text ? demiBold : normal, ground, ground };
    }
    const Palette& palette = currentPalette();
    return { palette.textSecondary, normal, palette.listGround, palette.hoverRow };
}

QString subtitleKindName(Subtitle::Kind kind)
{
    switch (kind) {
    case Subtitle::Kind::Empty:
        return u"empty"_qs;
    case Subtitle::Kind::Text:
        return u"text"_qs;
    case Subtitle::Kind::File:
        return u"file"_qs;
    }
    return {};
}

bool unreadBadgeVisible(const Conversation& conversation, const Conversation* open)
{
    // Compares addresses, so the badge hides only for the very object passed as open. Any non-zero
    // count, including a negative one, shows the badge.
    return conversation.unreadCount != 0 && &conversation != open;
}

QString conversationAccessibleName(
    const Conversation& conversation, const QString& subtitleText, const QString& timeText)
{
    QStringList parts { conversation.name };
    // Parts are trimmed and blank ones left out. Name "Ann", subtitle " hi ", an empty time and 2
    // unread give "Ann. hi. 2 unread messages."
    if (!subtitleText.trimmed().isEmpty()) {
        parts.append(subtitleText.trimmed());
    }
    if (!timeText.trimmed().isEmpty()) {
        parts.append(timeText.trimmed());
    }
    if (conversation.unreadCount == 1) {
        parts.append(u"1 unread message"_qs);
    } else if (conversation.unreadCount > 1) {
        parts.append(u"%1 unread messages"_qs.arg(conversation.unreadCount));
    }
    if (conversation.isMute) {
        parts.append(u"Muted"_qs);
    }
    return parts.join(u". "_qs) + u'.';
}

QString windowTitle(const QList<ConversationPtr>& conversations)
{
    // Summed in qint64. Muted conversations and non-positive counts add nothing: unmuted counts 2
    // and -1 plus a muted 5 give "(2) Vexora".
    qint64 unread = 0;
    for (const ConversationPtr& conversation : conversations) {
        if (!conversation->isMute && conversation->unreadCount > 0) {
            unread += conversation->unreadCount;
        }
    }
    return unread > 0 ? u"(%1) Vexora"_qs.arg(unread) : u"Vexora"_qs;
}

QStringList menuItems(const QString& appVersion)
{
    // Without a version the menu has no items at all, Logout included.
    if (appVersion.isEmpty()) {
        return {};
    }
    return { appVersion, u"Logout"_qs };
}

std::optional<QString> searchQuery(const QString& text)
{
    // Trimming is used only for the blank check; a non-blank text is returned with its spaces.
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

QString downloadsPageAddress(const QString& configured)
{
    if (configured.contains(u"https") || configured.contains(u"http")) {
        return configured;
    }
    return u"https://"_qs + configured;
}

QString versionLine(const QString& appVersion, const QString& buildNumber)
{
    // An unknown version hides the whole line, whatever the build number. "1.0.0" and "38" give
    // "1.0.0 (v38)".
    if (appVersion.isEmpty()) {
        return {};
    }
    return appVersion + u" (v"_qs + buildNumber + u")"_qs;
}

QString qrPayload(const QString& serverQr)
{
    return serverQr + u":195-140"_qs;
}

} // namespace vexora::display
