#pragma once

#include "model/message.h"
#include "rules/bubble_layout.h"
#include "rules/file_bubble.h"
#include "rules/message_menu.h"
#include "rules/message_search.h"
#include "rules/ticks.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <functional>

namespace vexora {

// What a row of the message list draws: a bubble, the unread divider, a status card, or nothing.
enum class MessageRowKind { Received, Sent, UnreadRow, Hidden, Status };

[[nodiscard]] MessageRowKind messageRowKind(const Message& message);

// The font of a bubble's text, and the smaller one of its time row.
[[nodiscard]] QFont bubbleTextFont();
[[nodiscard]] QFont bubbleTimeFont();

// The parts of a row that the find bar's query matched, in UTF-16 units of each part.
struct SearchMarks {
    QList<MatchRange> body; // the text, or a file message's caption
    QList<MatchRange> sender; // the whole sender name of a group message
    QList<MatchRange> fileName; // the file's name as its tile shows it (`displayFileName`)
    friend bool operator==(const SearchMarks&, const SearchMarks&) = default;
};

// What the list tells every row alike.
struct MessageRowContext {
    qreal bubbleTextWidth = 300;
    bool highlighted = false;
    QString chatName; // whom a received message outside a group is from
    SearchMarks marks;
};

// Lays a text out with its time row; the list hands in one that remembers earlier layouts.
using TextTimeLayouter
    = std::function<TextTimeLayout(const QString& text, bool isReceived, qreal maxWidth, qreal room)>;

// Every decision of one row, taken together so a view reading field after field pays once.
struct MessageRowView {
    MessageRowKind kind = MessageRowKind::Hidden;
    bool isBubble = false;
    bool isCard = false;
    QString shownText; // with the time trailer, or a line break when the time has a line of its own
    QString linkedText;
    bool timeOnOwnLine = false;
    bool timeAtLeft = false; // a right-to-left paragraph ends, trailer and all, on the left
    qreal textWidth = 0;
    FileBubbleParts fileParts;
    QString cardText;
    QString timeText;
    MessageMark pending = MessageMark::None;
    MessageMark tick = MessageMark::None;
    QString pendingGlyph;
    QColor pendingColor;
    QString tickGlyph;
    QColor tickColor;
    bool isReceived = false;
    bool isFile = false;
    bool isWithdrawn = false;
    bool showsYou = false;
    QString senderName;
    QString senderNickname;
    // The two sender parts as rich text with their marks; empty while no mark falls in them.
    QString markedSenderName;
    QString markedSenderNickname;
    QString markedFileName; // the tile's name with its marks; empty while it has none
    QColor senderColor;
    bool hasQuote = false;
    QString quoteSender;
    QString quoteText;
    qreal quoteWidth = 0;
    QColor quoteSenderColor;
    QColor cardColor;
    qreal cardRadius = 0;
    QColor cardStripColor;
    QColor textColor;
    bool highlighted = false;
    QColor bubbleColor;
    qreal bubbleMinWidth = 0;
    bool hoverActions = false;
    QString globalId;
    QList<MessageMenuEntry> menuEntries;
    // The same menu while the attachment is downloaded: the bubble's tile knows which applies.
    QList<MessageMenuEntry> readyMenuEntries;
    bool menuEnabled = false;
    QString accessibleText;
};

[[nodiscard]] MessageRowView decideMessageRow(
    const Message& message, const MessageRowContext& context, const TextTimeLayouter& layout);
[[nodiscard]] MessageRowView decideMessageRow(const Message& message, const MessageRowContext& context);

// A bubble's text (a file message's caption) as the bubble draws it, links and line breaks
// included, without the room kept for the time row.
[[nodiscard]] QString bubbleLinkedText(const Message& message);

// A text as rich text for a bubble: links found, everything escaped, line breaks kept, emoji as
// their images (rules/emoji_images.h), and the parts in `marks` (sorted, apart) drawn on the mark colour. Marks are
// laid on the plain text before it is escaped, so a mark never reaches into an entity or cuts a link's anchor in two,
// and the words of a message never become markup.
[[nodiscard]] QString markedLinkedHtml(const QString& text, const QList<MatchRange>& marks);
// A plain text (a name) escaped, with the parts in `marks` on the mark colour.
[[nodiscard]] QString markedPlainHtml(QStringView text, const QList<MatchRange>& marks);

// The width the time row of `message` takes at the end of its text's last line.
[[nodiscard]] qreal timeRowRoomOf(const Message& message);

// Everything of a message that its row is decided from, folded into one number: a message whose
// fingerprint did not change draws the same row (the list's width, highlight, marks and the
// chat's name aside, which the list tracks itself). Covers the quoted message's shown parts.
[[nodiscard]] size_t messageRowFingerprint(const Message& message);

// What a screen reader says for a row: sender, text, time and delivery state of a bubble.
// A received message outside a group is from the chat's contact, `chatName`.
[[nodiscard]] QString messageAccessibleText(const Message& message, const QString& chatName);

} // namespace vexora
