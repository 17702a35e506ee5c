/*
 * Works out everything one row of the message list draws: its kind, card, laid-out body with links
 * and search marks, pending and delivery marks, sender and quote, file parts, menus and spoken
 * text. decideMessageRow fills a MessageRowView step by step, writing the time text before
 * decideText, which lays the body out around that time's room. The layout step can be swapped
 * through a TextTimeLayouter. messageRowFingerprint hashes each member of a message the row
 * depends on, so a changed message gives a changed value.
 */
#include "rules/message_row.h"

#include "rules/emoji_images.h"
#include "rules/file_kinds.h"
#include "rules/message_info_rules.h"
#include "rules/palette.h"
#include "rules/time_texts.h"
#include "util/auto_link.h"

namespace vexora {

namespace {

// The width the time row takes for `message` whose time reads `timeText`.
qreal timeRowRoomOf(const Message& message, const QString& timeText)
{
    // The pending mark and the delivery tick each take room when present, so marks is 0, 1 or 2.
    const int marks
        = (pendingMark(message) != MessageMark::None ? 1 : 0) + (deliveryTick(message) != MessageMark::None ? 1 : 0);
    return timeRowRoom(timeText, bubbleTimeFont(), marks);
}

// Declared ahead for decideMessageRow; defined at the end, in the same unnamed namespace.
QString accessibleTextWithTime(const Message& message, const QString& chatName, const QString& timeText);

// The marks that fall in `part` of a text, cut to it and counted from its start.
QList<MatchRange> marksWithin(const QList<MatchRange>& marks, MatchRange part)
{
    QList<MatchRange> within;
    for (const MatchRange& mark : marks) {
        // Example: mark {5, 10} in part {8, 4} covers 8 to 12 and becomes {0, 4}; a mark that only
        // touches the part gives to == from and is dropped.
        const qsizetype from = std::max(mark.start, part.start);
        const qsizetype to = std::min(mark.start + mark.length, part.start + part.length);
        if (to > from) {
            within.append({ from - part.start, to - from });
        }
    }
    return within;
}

bool isBubbleKind(MessageRowKind kind)
{
    return kind == MessageRowKind::Received || kind == MessageRowKind::Sent;
}

bool isCardKind(MessageRowKind kind)
{
    return kind == MessageRowKind::UnreadRow || kind == MessageRowKind::Status;
}

// A file message's words are its caption.
QString bodyText(const Message& message)
{
    // Unlike copyableText it does not check withdrawn or status messages, so their text still
    // reaches the bubble.
    if (!message.isFile) {
        return message.text();
    }
    return message.fileData ? message.fileData->caption.value_or(QString()) : QString();
}

// The unread divider is a white box with small corners on a band of white at 40 % across the
// list; a status card is pale yellow or blue by its type, with rounder corners and no band.
// Other rows have no card.
void decideCard(const Message& message, MessageRowView& row)
{
    // Set first so only the unread divider draws a band; a status card keeps a transparent strip.
    row.cardStripColor = QColor(Qt::transparent);
    if (row.kind == MessageRowKind::UnreadRow) {
        row.cardColor = currentPalette().unreadCard;
        row.cardRadius = 4;
        row.cardStripColor = currentPalette().unreadBand;
    } else if (row.kind == MessageRowKind::Status) {
        // statusCardColor gives an RGBA value, read with its alpha.
        row.cardColor = QColor::fromRgba(statusCardColor(message.type));
        row.cardRadius = 8;
    }
}

void decideText(
    const Message& message, const MessageRowContext& context, const TextTimeLayouter& layout, MessageRowView& row)
{
    const QString text = bodyText(message);
    // A file bubble's caption wraps at a fixed width; a text bubble's width comes from the
    // context.
    row.textWidth = message.isFile ? fileBubbleTextWidth : context.bubbleTextWidth;
    const TextTimeLayout laidOut
        = layout(text, message.isReceived, row.textWidth, timeRowRoomOf(message, row.timeText));
    row.shownText = laidOut.shownText;
    row.timeOnOwnLine = laidOut.timeOnOwnLine;
    // Links and search marks are built on the laid-out text, not on the body as written.
    row.linkedText = markedLinkedHtml(laidOut.shownText, context.marks.body);
    // A right-to-left body puts the time at the left.
    row.timeAtLeft = text.isRightToLeft();
    // A withdrawn message's notice is grey; any other text near-black.
    row.textColor = row.isWithdrawn ? currentPalette().textMuted : currentPalette().textStrong;
}

void decideMarks(const Message& message, MessageRowView& row)
{
    row.pending = pendingMark(message);
    row.tick = deliveryTick(message);
    row.pendingGlyph = markGlyph(row.pending);
    row.pendingColor = markColor(row.pending);
    row.tickGlyph = markGlyph(row.tick);
    row.tickColor = markColor(row.tick);
}

// The marks of a sender name fall into the part of it that the bubble shows them in.
void decideSenderMarks(const QString& sender, const QList<MatchRange>& marks, MessageRowView& row)
{
    // With no marks, both marked names stay empty.
    if (marks.isEmpty()) {
        return;
    }
    const SenderNameParts parts = senderNameParts(sender);
    const auto markedPart = [&](MatchRange part) {
        const QList<MatchRange> inPart = marksWithin(marks, part);
        // Each part is marked on its own; a part without any mark gives an empty string rather
        // than unmarked HTML.
        return inPart.isEmpty() ? QString() : markedPlainHtml(QStringView(sender).mid(part.start, part.length), inPart);
    };
    row.markedSenderName = markedPart({ parts.nameStart, parts.nameLength });
    row.markedSenderNickname = markedPart({ parts.nicknameStart, parts.nicknameLength });
}

// Group messages name their sender; a reply shows whom it quotes.
void decideSenderAndQuote(const Message& message, const MessageRowContext& context, MessageRowView& row)
{
    row.showsYou = !message.isReceived && message.isGroupMessage;
    if (message.isGroupMessage) {
        const QString sender = message.senderName();
        const QStringList parts = splitSenderName(sender);
        // Entries 0 and 1 are read unchecked, so splitSenderName has to give at least two parts.
        row.senderName = parts.at(0);
        row.senderNickname = parts.at(1);
        decideSenderMarks(sender, context.marks.sender, row);
        row.senderColor = senderColor(sender);
    }
    if (const MessagePtr& quoted = message.quotedMessage) {
        row.hasQuote = true;
        row.quoteSender = quoted->senderName();
        row.quoteText = getTextMessage(*quoted);
        // The quote box is sized against the replying message's own text, not the quoted one.
        row.quoteWidth = quoteBoxWidth(message.text(), bubbleTextFont(), context.bubbleTextWidth);
        row.quoteSenderColor = senderColor(row.quoteSender);
    }
}

// `text` written by `write`, with the parts in `marks` on the mark colour.
QString markedHtml(QStringView text, const QList<MatchRange>& marks, const std::function<QString(QStringView)>& write)
{
    const Palette& palette = currentPalette();
    const QString open = u"<span style=\"background-color:"_qs + palette.searchMark.name() + u";color:"_qs
        + palette.onSearchMark.name() + u"\">"_qs;
    QString html;
    qsizetype at = 0;
    for (const MatchRange& mark : marksWithin(marks, { 0, text.size() })) {
        // Marks are taken in order; one that starts inside an earlier mark starts where that one
        // ended, e.g. {2, 3} then {4, 3} mark 2 to 5 and 5 to 7, and one wholly inside is skipped.
        const qsizetype from = std::max(mark.start, at);
        const qsizetype to = mark.start + mark.length;
        if (to <= from) {
            continue;
        }
        html += write(text.mid(at, from - at)) + open + write(text.mid(from, to - from)) + u"</span>"_qs;
        at = to;
    }
    // The rest after the last mark is written too; with no marks the whole text goes through
    // `write` once.
    return html + write(text.mid(at));
}

TextTimeLayout layoutAnew(const QString& text, bool isReceived, qreal maxWidth, qreal room)
{
    return layoutTextWithTime(text, isReceived, bubbleTextFont(), maxWidth, room);
}

} // namespace

MessageRowKind messageRowKind(const Message& message)
{
    // Received comes first, whatever the status flag; only messages of the user's own side are
    // sorted into sent, divider, hidden and status rows.
    if (message.isReceived) {
        return MessageRowKind::Received;
    }
    if (!message.isStatus) {
        return MessageRowKind::Sent;
    }
    if (message.type == Message::UnreadMarkerType) {
        return MessageRowKind::UnreadRow;
    }
    if (message.type == Message::WithdrawnType) {
        return MessageRowKind::Hidden;
    }
    return MessageRowKind::Status;
}

QFont bubbleTextFont()
{
    QFont font(u"Noto Sans"_qs);
    // Sizes are in pixels: 14 for the body, 11 for the time.
    font.setPixelSize(14);
    return font;
}

QFont bubbleTimeFont()
{
    QFont font = bubbleTextFont();
    font.setPixelSize(11);
    return font;
}

QString bubbleLinkedText(const Message& message)
{
    return toLinkedHtml(generateElements(bodyText(message)), currentPalette().link.name());
}

QString markedPlainHtml(QStringView text, const QList<MatchRange>& marks)
{
    // Plain text is escaped and its line breaks become <br>, so a mark span only ever wraps text.
    return markedHtml(
        text, marks, [](QStringView part) { return part.toString().toHtmlEscaped().replace(u'\n', u"<br>"_qs); });
}

QString markedLinkedHtml(const QString& text, const QList<MatchRange>& marks)
{
    return toLinkedHtml(
        generateElements(text),
        [&marks](QStringView run, qsizetype start) {
            // Each plain run gets the marks cut to its own span, `start` being where it lies in
            // the whole text, so a mark crossing a link is split into several spans.
            return markedHtml(run, marksWithin(marks, { start, run.size() }), &richTextRun);
        },
        currentPalette().link.name());
}

qreal timeRowRoomOf(const Message& message)
{
    // For callers that have no time text: the creation time is formatted here.
    return timeRowRoomOf(message, bubbleTimeText(message.creationTime));
}

MessageRowView decideMessageRow(const Message& message, const MessageRowContext& context)
{
    // The default layouter lays the text out in bubbleTextFont.
    return decideMessageRow(message, context, &layoutAnew);
}

MessageRowView decideMessageRow(
    const Message& message, const MessageRowContext& context, const TextTimeLayouter& layout)
{
    MessageRowView row;
    row.kind = messageRowKind(message);
    row.isBubble = isBubbleKind(row.kind);
    row.isCard = isCardKind(row.kind);
    row.isReceived = message.isReceived;
    row.isFile = message.isFile;
    row.isWithdrawn = message.type == Message::WithdrawnType;
    row.globalId = message.globalID();
    // Only status messages carry card text.
    row.cardText = message.isStatus ? message.text() : QString(); // shown as it is
    // Written once per row: the time zone is looked up anew for every conversion.
    row.timeText = bubbleTimeText(message.creationTime);
    decideCard(message, row);
    decideText(message, context, layout, row);
    decideMarks(message, row);
    decideSenderAndQuote(message, context, row);
    row.fileParts = fileBubbleParts(message);
    if (!context.marks.fileName.isEmpty() && message.fileData) {
        row.markedFileName
            = markedPlainHtml(displayFileName(message.fileData->fileName, shownNameLength), context.marks.fileName);
    }
    row.highlighted = context.highlighted;
    row.bubbleColor = bubbleColor(message.isReceived, context.highlighted);
    row.bubbleMinWidth = bubbleMinimumWidth(message.isReceived);
    row.hoverActions = showsHoverActions(message);
    // Both menus, without and with a downloaded attachment, so the row holds the right one either
    // way.
    row.menuEntries = messageMenu(message);
    row.readyMenuEntries = messageMenu(message, true);
    row.menuEnabled = messageMenuEnabled(message);
    row.accessibleText = accessibleTextWithTime(message, context.chatName, row.timeText);
    return row;
}

namespace {

size_t fileFingerprint(size_t seed, const FileData& file)
{
    // A missing optional member is folded in as the fixed value 1.
    const auto optional = [](const auto& value) { return value ? qHash(*value) : size_t { 1 }; };
    return qHashMulti(seed, optional(file.thumbnail), file.fileTotalSize, optional(file.fileEncryptionKey),
        optional(file.fileChecksum), file.mediaUrl, optional(file.fileNonce), optional(file.caption), file.fileName,
        file.fileType);
}

} // namespace

size_t messageRowFingerprint(const Message& message)
{
    // A member added to a message must be folded in below, or rows would not show its changes.
    static_assert(sizeof(void*) != 8 || sizeof(Message) == 120, "fold the new member of Message in here");
    // Two chained qHashMulti calls, each folding its members into the seed left by the one before.
    size_t seed = qHashMulti(0, message.creationTime, message.readTime, message.deliveredOrReceivedTime,
        message.textUtf8(), message.identityBytes(), message.type, message.status);
    seed = qHashMulti(seed, message.isReceived, message.isStatus, message.isGroupMessage, message.isPending,
        message.isFailed, message.isFile, message.isBeingSent);
    if (message.fileData) {
        seed = fileFingerprint(seed, *message.fileData);
    }
    // Recipients are folded in list order, so a reordering changes the value too.
    for (const MessageRecipient& recipient : message.messageRecipientList) {
        seed = qHashMulti(seed, recipient.name, recipient.timeRead, recipient.timeDelivered, recipient.profileUrl);
    }
    if (const MessagePtr& quoted = message.quotedMessage) {
        // The quoted message's address is hashed with its content, so another object with the same
        // text still changes the value.
        seed = qHashMulti(seed, quoted.get(), quoted->textUtf8(), quoted->identityBytes(), quoted->type, quoted->isFile,
            quoted->isReceived);
        if (quoted->fileData) {
            seed = fileFingerprint(seed, *quoted->fileData);
        }
    }
    return seed;
}

QString messageAccessibleText(const Message& message, const QString& chatName)
{
    return accessibleTextWithTime(message, chatName, bubbleTimeText(message.creationTime));
}

namespace {

QString accessibleTextWithTime(const Message& message, const QString& chatName, const QString& timeText)
{
    // A status line is spoken as its text alone.
    if (message.isStatus) {
        return message.text();
    }
    QStringList parts;
    if (!message.isReceived) {
        parts.append(u"You"_qs);
    } else {
        // A received group message names its sender; in a one-to-one chat the chat's name stands
        // for it.
        parts.append(message.isGroupMessage ? message.senderName() : chatName);
    }
    if (message.isFile) {
        parts.append(getTextMessage(message)); // "Image", "Video" or "File"
        const QString caption = bodyText(message);
        if (!caption.isEmpty()) {
            parts.append(caption);
        }
    } else {
        parts.append(message.text());
    }
    // Trimmed, so blanks around the time do not reach the spoken text.
    parts.append(timeText.trimmed());
    const MessageMark pending = pendingMark(message);
    // A pending mark, when there is one, is spoken instead of the delivery tick.
    const QString state = markLabel(pending != MessageMark::None ? pending : deliveryTick(message));
    if (!state.isEmpty()) {
        parts.append(state);
    }
    // E.g. a received file with caption "Holiday" in a chat named "Ann" reads "Ann, Image,
    // Holiday, 12:04", then the mark's label if it has one.
    return parts.join(u", "_qs);
}

} // namespace

} // namespace vexora
