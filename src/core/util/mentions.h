#pragma once

#include "model/conversation.h"

#include <QList>
#include <QString>

#include <optional>

namespace vexora {

// The character that starts a mention.
inline constexpr char16_t mentionTrigger = u'@';

// One word of the text with its place; offsets in UTF-16 units, as the text field's caret counts.
struct LengthMap {
    QString word;
    qsizetype start = 0;
    qsizetype end = 0;
    friend bool operator==(const LengthMap&, const LengthMap&) = default;
};

// Whitespace as ECMAScript's \s knows it: every such character ends a word on its own, so two
// blanks in a row leave an empty word between them.
[[nodiscard]] bool isMentionSeparator(QChar c);

// The word that ends exactly at `caret` and holds the trigger; none when the caret stands inside
// or before a word, or when there is no caret (below 0) or it lies past the text.
[[nodiscard]] std::optional<LengthMap> mentionWordAtCaret(const QString& text, qsizetype caret);

// The text a word asks for: the word in lower case without its triggers; "@@" asks for "@".
[[nodiscard]] QString mentionQuery(const QString& word);

// Whether a participant is offered for `query`: its name (in lower case) or pin begins with the
// query, unless the query already is the whole name or pin.
[[nodiscard]] bool offersParticipant(const GroupParticipant& participant, const QString& query);

// The participants offered for `word`, as indexes into `participants`, in their order.
[[nodiscard]] QList<qsizetype> filterParticipants(const QList<GroupParticipant>& participants, const QString& word);

// The same filter for a list that is asked again on every keystroke: the names are put in lower
// case once, not once per keystroke.
class MentionCandidates {
public:
    MentionCandidates() = default;
    explicit MentionCandidates(const QList<GroupParticipant>& participants);
    [[nodiscard]] QList<qsizetype> filter(const QString& word) const;
    // Whether `word` already names a participant in full (its whole name or pin), which the
    // filter then no longer offers.
    [[nodiscard]] bool namesSomeoneInFull(const QString& word) const;

private:
    struct Entry {
        QString lowerName;
        std::optional<QString> pin;
    };
    QList<Entry> entries_;
};

// Choosing a participant: the whole word (letters before its trigger included) becomes the
// trigger, the name and one blank; the caret goes after that blank.
struct MentionEdit {
    qsizetype start = 0;
    qsizetype end = 0;
    QString replacement;
    qsizetype caret = 0;
    friend bool operator==(const MentionEdit&, const MentionEdit&) = default;
};
[[nodiscard]] MentionEdit addMention(const LengthMap& word, const QString& name);
// `text` with the edit applied; an edit that does not fit the text (it changed since) leaves it.
[[nodiscard]] QString applyMention(const QString& text, const MentionEdit& edit);

} // namespace vexora
