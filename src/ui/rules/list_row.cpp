/*
 * Decides what a row of the conversation list shows, from the conversation and its newest message:
 * the subtitle's text, icon and tick, the colours and weight of a selected or plain row, the
 * unread badge, and the sentence a screen reader speaks. The subtitle's kind is what
 * conversationRowLook takes, and its text is one of the parts conversationAccessibleName joins.
 */
#include "rules/list_row.h"

#include "model/conversation.h"
#include "model/message.h"
#include "rules/file_kinds.h"
#include "rules/palette.h"

namespace vexora::display {

namespace {

constexpr qsizetype shortTextLimit = 64;
constexpr qsizetype cutTextLength = 30;

} // namespace

MessageMark getColorForMessage(const Message& message)
{
    return summaryMark(message);
}

QString shortenedMessageText(const QString& text)
{
    // A 65-unit text is cut to 30 units, so a text just over the limit loses more than half; no
    // ellipsis is added.
    return text.size() <= shortTextLimit ? text : text.left(cutTextLength);
}

Subtitle generateSubtitle(const Conversation& conversation)
{
    Subtitle subtitle;
    if (conversation.messageCount() == 0) {
        return subtitle;
    }
    // messageAt(0) is taken as the newest; the count check above keeps this dereference off an
    // empty conversation.
    const Message& newest = *conversation.messageAt(0);
    // In a one-to-one conversation a status line as newest message leaves the subtitle Empty; a
    // group shows it.
    if (!conversation.isGroup && newest.isStatus) {
        return subtitle;
    }
    subtitle.tick = getColorForMessage(newest);
    if (newest.isFile) {
        subtitle.kind = Subtitle::Kind::File;
        subtitle.italic = true;
        // A file message without file data still gets a File subtitle, with the generic label and
        // icon.
        if (!newest.fileData) {
            subtitle.text = u"other"_qs;
            subtitle.fileIcon = u"file"_qs;
        } else {
            subtitle.text = fileKindWord(newest.fileData->fileType);
            subtitle.fileIcon = fileKindIconName(newest.fileData->fileType);
        }
        return subtitle;
    }
    subtitle.kind = Subtitle::Kind::Text;
    subtitle.text = shortenedMessageText(newest.text());
    subtitle.italic = newest.type == Message::WithdrawnType;
    return subtitle;
}

RowLook conversationRowLook(bool isSelected, Subtitle::Kind kind)
{
    constexpr int normal = 400;
    constexpr int demiBold = 600;
    if (isSelected) {
        const QColor ground = currentPalette().selectedRow;
        // Ground and hover ground are the same colour, so the pointer changes nothing on the open
        // row.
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
    // Reached only by a value outside the three enumerators.
    return {};
}

bool unreadBadgeVisible(const Conversation& conversation, const Conversation* open)
{
    // Compares addresses, so `open` must point at the very object in the list, not a copy; a null
    // `open` shows every non-zero count.
    return conversation.unreadCount != 0 && &conversation != open;
}

namespace {

bool endsSentence(const QString& part)
{
    // Only the last UTF-16 unit of the trimmed part is tested.
    static const QString stops = u".!?\u2026\u3002"_qs; // … and 。 too
    return !part.isEmpty() && stops.contains(part.back());
}

} // namespace

QString spokenSentences(const QStringList& parts)
{
    QStringList sentences;
    for (const QString& part : parts) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty()) {
            sentences.append(endsSentence(trimmed) ? trimmed : trimmed + u'.');
        }
    }
    return sentences.join(u' ');
}

QString conversationAccessibleName(
    const Conversation& conversation, const QString& subtitleText, const QString& timeText)
{
    QStringList parts { conversation.name, subtitleText, timeText };
    // Zero unread adds nothing; one is spelled in the singular.
    if (conversation.unreadCount == 1) {
        parts.append(u"1 unread message"_qs);
    } else if (conversation.unreadCount > 1) {
        parts.append(u"%1 unread messages"_qs.arg(conversation.unreadCount));
    }
    if (conversation.isMute) {
        parts.append(u"Muted"_qs);
    }
    return spokenSentences(parts);
}

} // namespace vexora::display
