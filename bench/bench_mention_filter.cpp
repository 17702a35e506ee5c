// Every keystroke in a group's composer filters the participants again. Times one keystroke over
// 500 participants in a 10,000-character text with the caret in the middle: the filter alone,
// and the whole step of the suggestion list (word at the caret, filter, rows moved in the model),
// against a reference in the same run: a bare case-insensitive prefix test of the 500 names,
// the least any filter has to do.
#include "conversation/mention_suggestion_model.h"
#include "model/conversation.h"
#include "util/mentions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace vexora;

namespace {

constexpr int participantCount = 500;
constexpr int rounds = 200;

QList<GroupParticipant> participants()
{
    QList<GroupParticipant> list;
    const QStringList firstNames { u"Alice"_qs, u"Bruno"_qs, u"Chen"_qs, u"Émile"_qs, u"Member"_qs };
    for (int i = 0; i < participantCount; ++i) {
        const QString name = firstNames.at(i % firstNames.size()) + u' ' + QString::number(i)
            + (i % 7 == 0 ? u" \U0001F600"_qs : QString());
        list.append(GroupParticipant { name, QString::number(1'000'000 + i), i % 2 == 0, std::nullopt, false });
    }
    return list;
}

// The words typed after a blank in the middle of the text: narrowing letter by letter, then
// widening again as the letters are deleted.
QStringList keystrokes()
{
    QStringList words;
    const QString typed = u"@member 4"_qs.left(7);
    for (qsizetype n = 1; n <= typed.size(); ++n) {
        words.append(typed.left(n));
    }
    for (qsizetype n = typed.size() - 1; n >= 1; --n) {
        words.append(typed.left(n));
    }
    return words;
}

// The best time of one keystroke, in microseconds, over `rounds` runs of the whole sequence.
double bestPerKeystrokeUs(const QStringList& words, const std::function<void(const QString&)>& keystroke)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (const QString& word : words) {
            keystroke(word);
        }
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e3 / static_cast<double>(words.size()));
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); // logs off
    const QList<GroupParticipant> people = participants();
    const QStringList words = keystrokes();
    qsizetype sink = 0;

    const double reference = bestPerKeystrokeUs(words, [&](const QString& word) {
        const QString query = word.mid(1);
        for (const GroupParticipant& participant : people) {
            sink += participant.name.startsWith(query, Qt::CaseInsensitive) ? 1 : 0;
        }
    });
    const MentionCandidates candidates(people);
    const double filter
        = bestPerKeystrokeUs(words, [&](const QString& word) { sink += candidates.filter(word).size(); });

    const ConversationPtr group = Conversation::findOrCreateGroupBy(u"bench"_qs, u"Bench"_qs);
    group->groupDetail = GroupDetail { people };
    MentionSuggestionModel model;
    model.setUid(group->uid);
    const QString before = QString(u"word "_qs).repeated(1000);
    const QString after = QString(u" word"_qs).repeated(1000);
    const double keystroke = bestPerKeystrokeUs(words, [&](const QString& word) {
        const QString text = before + word + after;
        const int caret = static_cast<int>(before.size() + word.size());
        model.suggestionListerner(text, caret, caret, caret);
        sink += model.rowCount();
    });

    std::printf("mention filter, %d participants, one keystroke (best of %d runs of %lld keystrokes)\n",
        participantCount, rounds, static_cast<long long>(words.size()));
    std::printf("reference (bare prefix test of the names): %.1f us\n", reference);
    std::printf("MentionCandidates::filter:                 %.1f us   ratio %.2f\n", filter, filter / reference);
    std::printf("whole keystroke, 10,000-character text:    %.1f us   ratio %.2f   (%.3f ms)\n", keystroke,
        keystroke / reference, keystroke / 1e3);
    Conversation::clear();
    return sink > 0 ? 0 : 1;
}
