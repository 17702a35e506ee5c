#pragma once

#include "rules/ticks.h"

#include <QColor>
#include <QString>

#include <memory>

namespace vexora {

class Conversation;
class Message;

// What a row of the conversation list shows: its subtitle, tick, look and spoken name.
namespace display {

// The tick mark in front of a row's subtitle: the message's summary mark (ticks.h gives its
// glyph and colour; the name is the screens' own).
[[nodiscard]] MessageMark getColorForMessage(const Message& message);

// The second line of a conversation row.
struct Subtitle {
    enum class Kind { Empty, Text, File };
    Kind kind = Kind::Empty;
    QString text; // the message text, or the file kind's label
    bool italic = false;
    QString fileIcon; // "image", "video" or "file" for a file subtitle
    MessageMark tick = MessageMark::None;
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
// Texts up to 64 UTF-16 units show whole; longer ones only their first 30.
[[nodiscard]] QString shortenedMessageText(const QString& text);

// The unread badge shows a non-zero count, except on the conversation that is open.
[[nodiscard]] bool unreadBadgeVisible(const Conversation& conversation, const Conversation* open);

// Parts read one after another as sentences: each ends with a full stop unless it already ends
// as a sentence does ("Thanks, done." is not read with two); blank parts are left out.
[[nodiscard]] QString spokenSentences(const QStringList& parts);

// What a screen reader says for a conversation row: name, last message, time, and the unread
// count and mute state where they apply, e.g. "Ann. See you soon. 12:04. 2 unread messages. Muted."
[[nodiscard]] QString conversationAccessibleName(
    const Conversation& conversation, const QString& subtitleText, const QString& timeText);

} // namespace display
} // namespace vexora
