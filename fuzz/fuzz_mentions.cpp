// The mention rules of the composer: the word at the caret, the query it asks, the participants
// offered for it, and the edit that puts the chosen name in.
//
// Input: two bytes for the caret (read as caret + 1 below 0xffff, so -1 is reachable), then
// NUL-separated UTF-8 parts: the text, then participants as "name" or "name\x01pin".
#include "fuzz_support.h"
#include "util/mentions.h"

using namespace vexora;

namespace {

QString text(const QByteArray& utf8)
{
    return QString::fromUtf8(utf8);
}

QList<GroupParticipant> participants(const QList<QByteArray>& parts)
{
    QList<GroupParticipant> result;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype pinAt = parts[i].indexOf('\x01');
        GroupParticipant participant;
        participant.name = text(pinAt < 0 ? parts[i] : parts[i].left(pinAt));
        if (pinAt >= 0) {
            participant.vxPin = text(parts[i].mid(pinAt + 1));
        }
        result.append(participant);
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const qsizetype caret = static_cast<qsizetype>((data[0] << 8) | data[1]) - 1;
    const QList<QByteArray> parts = fuzz::bytes(data + 2, size - 2).split('\0');
    const QString message = text(parts.first());
    const QList<GroupParticipant> people = participants(parts);

    const std::optional<LengthMap> word = mentionWordAtCaret(message, caret);
    if (!word) {
        (void)filterParticipants(people, message);
        return 0;
    }
    fuzz::require(word->start >= 0 && word->start <= word->end && word->end == caret, "word out of place");
    fuzz::require(message.mid(word->start, word->end - word->start) == word->word, "word differs from the text");
    fuzz::require(word->word.contains(mentionTrigger), "word without the trigger");

    const QList<qsizetype> offered = filterParticipants(people, word->word);
    fuzz::require(offered == MentionCandidates(people).filter(word->word), "the two filters disagree");
    const QString query = mentionQuery(word->word);
    for (const qsizetype index : offered) {
        fuzz::require(index >= 0 && index < people.size(), "offered index out of range");
        fuzz::require(offersParticipant(people[index], query), "offered without matching");
    }
    const QString name = offered.isEmpty() ? QString() : people[offered.first()].name;
    const MentionEdit edit = addMention(*word, name);
    const QString edited = applyMention(message, edit);
    fuzz::require(edited.mid(edit.start, edit.replacement.size()) == edit.replacement, "the name is not in place");
    fuzz::require(edit.caret >= 0 && edit.caret <= edited.size(), "caret outside the edited text");
    // An edit made for another text is applied only when it fits.
    (void)applyMention(message.left(caret / 2), edit);
    return 0;
}
