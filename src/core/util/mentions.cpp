/*
 * Finds the trigger word before the caret, turns it into a lower-case query, offers participants
 * whose name or pin begins with that query, and then builds and applies the edit that replaces the
 * word. MentionCandidates lowers each name once, so that filter and namesSomeoneInFull can run
 * again on every keystroke.
 */
#include "util/mentions.h"

#include <algorithm>

namespace vexora {

bool isMentionSeparator(QChar c)
{
    // Beyond these characters, any Unicode space separator, such as the no-break space, also ends
    // a word.
    switch (c.unicode()) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\uFEFF':
    case u'\u2028':
    case u'\u2029':
        return true;
    default:
        return c.category() == QChar::Separator_Space;
    }
}

std::optional<LengthMap> mentionWordAtCaret(const QString& text, qsizetype caret)
{
    // Words follow each other with exactly one separator between them, so at most one word ends at
    // the caret: the run of non-separators just before it, provided a separator or the end of
    // the text follows. Scanning back from the caret finds it without splitting a long text.
    if (caret < 0 || caret > text.size()) {
        return std::nullopt;
    }
    // A non-separator at the caret means the caret stands inside or before a word.
    if (caret < text.size() && !isMentionSeparator(text.at(caret))) {
        return std::nullopt;
    }
    qsizetype start = caret;
    // For example, with the text "hi @al" and the caret at 6, start moves back to 3, which gives
    // the word "@al".
    while (start > 0 && !isMentionSeparator(text.at(start - 1))) {
        --start;
    }
    const QString word = text.mid(start, caret - start);
    if (!word.contains(mentionTrigger)) {
        return std::nullopt;
    }
    return LengthMap { word, start, caret };
}

QString mentionQuery(const QString& word)
{
    const QChar doubled[] = { mentionTrigger, mentionTrigger };
    // A doubled trigger anywhere in the word asks for "@" itself.
    if (word.size() > 1 && word.contains(QStringView(doubled, 2))) {
        return QString(mentionTrigger);
    }
    // For example, "x@Bo" becomes "xbo", because every trigger is removed.
    return word.toLower().remove(mentionTrigger);
}

namespace {

bool offers(const QString& lowerName, const std::optional<QString>& pin, const QString& query)
{
    // An exact match is not offered, so a completed mention stops listing its participant. An
    // empty query, from a lone trigger, is a prefix of any name.
    if (lowerName == query || (pin && *pin == query)) {
        return false;
    }
    return lowerName.startsWith(query) || (pin && pin->startsWith(query));
}

} // namespace

bool offersParticipant(const GroupParticipant& participant, const QString& query)
{
    return offers(participant.name.toLower(), participant.vxPin, query);
}

QList<qsizetype> filterParticipants(const QList<GroupParticipant>& participants, const QString& word)
{
    return MentionCandidates(participants).filter(word);
}

MentionCandidates::MentionCandidates(const QList<GroupParticipant>& participants)
{
    entries_.reserve(participants.size());
    for (const GroupParticipant& participant : participants) {
        entries_.append(Entry { participant.name.toLower(), participant.vxPin });
    }
}

QList<qsizetype> MentionCandidates::filter(const QString& word) const
{
    const QString query = mentionQuery(word);
    QList<qsizetype> offered;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (offers(entries_.at(i).lowerName, entries_.at(i).pin, query)) {
            offered.append(i);
        }
    }
    return offered;
}

bool MentionCandidates::namesSomeoneInFull(const QString& word) const
{
    const QString query = mentionQuery(word);
    return std::any_of(entries_.cbegin(), entries_.cend(),
        [&query](const Entry& entry) { return entry.lowerName == query || (entry.pin && *entry.pin == query); });
}

MentionEdit addMention(const LengthMap& word, const QString& name)
{
    // For example, the word "@al" at positions 3 to 6 with the name "Alice" becomes "@Alice ",
    // which is 7 characters long, so the caret goes to 10.
    const QString replacement = QString(mentionTrigger) + name + u' ';
    return { word.start, word.end, replacement, word.start + replacement.size() };
}

QString applyMention(const QString& text, const MentionEdit& edit)
{
    // Bounds from an older text could fall outside the current one, so such an edit returns the
    // text unchanged.
    if (edit.start < 0 || edit.start > edit.end || edit.end > text.size()) {
        return text;
    }
    QString result = text;
    return result.replace(edit.start, edit.end - edit.start, edit.replacement);
}

} // namespace vexora
