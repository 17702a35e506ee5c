#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vexora {

class Conversation;
class Message;
using ConversationPtr = std::shared_ptr<Conversation>;

// Every choice the conversation list, avatars and menus make about what to show. The screens
// only lay out what these return, so each rule is testable without a window.
namespace display {

// Time text of the conversation list: "HH:mm " within a day (also for times ahead of `nowMs`),
// then "Yesterday", the weekday name, and the date from seven days on. Empty for t < 1.
[[nodiscard]] QString timestampToLastSeen(qint64 timeMs, qint64 nowMs);

// The avatar's letters: two for a group (one when the name has one), one for a person.
[[nodiscard]] QString getInitials(const QString& name, bool isGroup);

// Repairs addresses whose double slash was squeezed into one ("https:/host/a.png").
[[nodiscard]] QString getProperUrl(const QString& url);

// The 13-colour palette, picked by a hash of the text; "#" has a fixed colour.
struct VXColorGenerator {
    static const QList<QRgb> MATERIAL;
    [[nodiscard]] static QRgb getColor(const QString& text);
};
// The avatar colour: from the first character of the name (the palette's "#" colour when
// the name is empty, so an empty name still draws a circle).
[[nodiscard]] QRgb avatarColor(const QString& name);

// The tick mark in front of a subtitle or in a bubble.
enum class TickKind { None, Pending, Failed, Sent, Delivered, Read };
[[nodiscard]] TickKind getColorForMessage(const Message& message);
[[nodiscard]] QString tickKindName(TickKind kind);

// The second line of a conversation row.
struct Subtitle {
    enum class Kind { Empty, Text, File };
    Kind kind = Kind::Empty;
    QString text; // the message text, or the file kind's label
    bool italic = false;
    QString fileIcon; // "image", "video" or "file" for a file subtitle
    TickKind tick = TickKind::None;
};
[[nodiscard]] Subtitle generateSubtitle(const Conversation& conversation);
[[nodiscard]] QString subtitleKindName(Subtitle::Kind kind);
// How a conversation row marks the open conversation: its time and subtitle in black (a text
// subtitle at weight 600) on a grey ground; other rows in 54 % black at weight 400 on near-white,
// a shade darker under the pointer. The open row keeps its ground under the pointer.
struct RowLook {
    QColor secondary;
    int subtitleWeight;
    QColor ground;
    QColor hoverGround;
};
[[nodiscard]] RowLook conversationRowLook(bool isSelected, Subtitle::Kind kind);
// The peer-status light: offline a red circle of 28 points with a crossed-out icon of 20,
// online a green one of 24 with a ticked icon of 16.
struct PeerLight {
    int icon; // an IconFont::Icon
    qreal diameter;
    qreal iconSize;
    QColor color;
};
[[nodiscard]] PeerLight peerLight(bool online);
// Texts up to 64 UTF-16 units show whole; longer ones only their first 30.
[[nodiscard]] QString shortenedMessageText(const QString& text);

// The unread badge shows a non-zero count, except on the conversation that is open.
[[nodiscard]] bool unreadBadgeVisible(const Conversation& conversation, const Conversation* open);

// What a screen reader says for a conversation row: name, last message, time, and the unread
// count and mute state where they apply, e.g. "Ann. See you soon. 12:04. 2 unread messages. Muted."
[[nodiscard]] QString conversationAccessibleName(
    const Conversation& conversation, const QString& subtitleText, const QString& timeText);

// The window's title: "Vexora", with the number of unread messages of the unmuted conversations in
// front, "(3) Vexora", while there are any. A negative count from the phone counts as none.
[[nodiscard]] QString windowTitle(const QList<ConversationPtr>& conversations);

// The master page's menu: nothing until the version is known, then it and "Logout".
[[nodiscard]] QStringList menuItems(const QString& appVersion);

// What a search text asks for: nothing (the full list) when it is blank, otherwise the
// text as typed, spaces included.
[[nodiscard]] std::optional<QString> searchQuery(const QString& text);

// The downloads page address as opened: "https://" in front unless it names a scheme.
[[nodiscard]] QString downloadsPageAddress(const QString& configured);

// The line under the QR code: "1.0.0 (v38)", empty while the version is unknown.
[[nodiscard]] QString versionLine(const QString& appVersion, const QString& buildNumber);

// The text the QR code carries.
[[nodiscard]] QString qrPayload(const QString& serverQr);

} // namespace display
} // namespace vexora
