// Every keystroke in the find bar searches the open conversation again. Times one keystroke over
// 100,000 held messages (texts with accents and emoji, files with names and captions, a group's
// sender names) against a reference in the same run: a plain QString::contains loop over the same
// texts, the least any search has to do. Also reports what the folded copies cost to build and hold,
// and the longest slice the find bar runs between two frames: searching while the user types, and
// bringing the folded copies up to date when a message arrives.
#include "conversation/conversation_search.h"
#include "rules/message_search.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace vexora;

namespace {

constexpr int messageCount = 100'000;
constexpr int rounds = 5;

QList<MessagePtr> heldMessages()
{
    const QStringList words { u"meeting"_qs, u"tomorrow"_qs, u"Café"_qs, u"the"_qs, u"at"_qs, u"address"_qs,
        u"Straße"_qs, u"photo"_qs, u"👍🏽"_qs, u"résumé"_qs, u"Lunch"_qs, u"is"_qs, u"ready"_qs, u"ok"_qs,
        u"see"_qs, u"you"_qs, u"there"_qs, u"😀"_qs, u"Number"_qs, u"price"_qs };
    const QStringList senders { u"Alice"_qs, u"Bruno"_qs, u"Émile"_qs, u"Chen"_qs };
    QList<MessagePtr> messages;
    messages.reserve(messageCount);
    quint32 seed = 7;
    const auto next = [&seed] { return seed = seed * 1'103'515'245U + 12'345U; };
    for (int i = 0; i < messageCount; ++i) {
        QString text;
        const int length = 4 + static_cast<int>(next() % 20);
        for (int w = 0; w < length; ++w) {
            text += words.at(static_cast<qsizetype>(next() >> 8) % words.size()) + u' ';
        }
        text += QString::number(i);
        MessagePtr message = Message::create(text, i);
        message->isReceived = i % 2 == 0;
        message->isGroupMessage = true;
        message->setSenderName(message->isReceived ? senders.at(i % senders.size()) : u"You"_qs);
        if (i % 10 == 0) {
            vexora::FileData file;
            file.fileName = u"IMG_%1.jpg"_qs.arg(i);
            file.caption = u"Photo of the Café %1"_qs.arg(i);
            message->fileData = file;
        }
        messages.append(message);
    }
    return messages;
}

// The words typed: narrowing letter by letter, then widening again as the letters are deleted.
QStringList keystrokes(const QString& typed)
{
    QStringList queries;
    for (qsizetype n = 1; n <= typed.size(); ++n) {
        queries.append(typed.left(n));
    }
    for (qsizetype n = typed.size() - 1; n >= 1; --n) {
        queries.append(typed.left(n));
    }
    return queries;
}

// The best time of one keystroke, in milliseconds, over `rounds` runs of the whole sequence.
double bestPerKeystrokeMs(const QStringList& queries, const std::function<void(const QString&)>& keystroke)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (const QString& query : queries) {
            keystroke(query);
        }
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6 / static_cast<double>(queries.size()));
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QList<MessagePtr> messages = heldMessages();
    QStringList texts;
    for (const MessagePtr& message : messages) {
        for (const SearchField field :
            { SearchField::Text, SearchField::FileName, SearchField::Caption, SearchField::SenderName }) {
            const QString text = searchFieldText(*message, field);
            if (!text.isEmpty()) {
                texts.append(text);
            }
        }
    }
    const QStringList queries = keystrokes(u"cafe"_qs) + keystrokes(u"meeting"_qs) + QStringList { u"xyz"_qs };
    qsizetype sink = 0;

    const double caseInsensitive = bestPerKeystrokeMs(queries, [&](const QString& query) {
        for (const QString& text : texts) {
            sink += text.contains(query, Qt::CaseInsensitive) ? 1 : 0;
        }
    });
    const double caseSensitive = bestPerKeystrokeMs(queries, [&](const QString& query) {
        for (const QString& text : texts) {
            sink += text.contains(query) ? 1 : 0;
        }
    });

    const size_t heapBefore = mallinfo2().uordblks;
    MessageSearchIndex index;
    // Folding in the find bar's slices: the whole time and the longest slice.
    const auto foldInSlices = [&index](const QList<MessagePtr>& list) {
        double longest = 0;
        QElapsedTimer whole;
        whole.start();
        index.beginReset(list);
        for (bool done = false; !done;) {
            QElapsedTimer slice;
            slice.start();
            done = index.resetSome(ConversationSearch::foldSliceSize);
            longest = std::max(longest, static_cast<double>(slice.nsecsElapsed()) / 1e6);
        }
        return std::pair { static_cast<double>(whole.nsecsElapsed()) / 1e6, longest };
    };
    const auto [buildMs, longestBuildSliceMs] = foldInSlices(messages);
    const double heldMiB = static_cast<double>(mallinfo2().uordblks - heapBefore) / (1024.0 * 1024.0);
    qsizetype textUnits = 0;
    for (const QString& text : texts) {
        textUnits += text.size();
    }
    const double textMiB = static_cast<double>(textUnits) * 2.0 / (1024.0 * 1024.0);

    const double search
        = bestPerKeystrokeMs(queries, [&](const QString& query) { sink += index.search(query).size(); });

    double longestSliceMs = 0;
    for (const QString& query : queries) {
        const QString folded = foldForSearch(query);
        for (qsizetype from = 0; from < index.size(); from += ConversationSearch::sliceSize) {
            QElapsedTimer slice;
            slice.start();
            sink += index.search(folded, from, from + ConversationSearch::sliceSize).size();
            longestSliceMs = std::max(longestSliceMs, static_cast<double>(slice.nsecsElapsed()) / 1e6);
        }
    }
    QList<MessagePtr> arrived = messages;
    arrived.prepend(Message::create(u"Just arrived at the Café"_qs, messageCount));
    const auto [refoldMs, longestRefoldMs] = foldInSlices(arrived);

    std::printf("conversation search, %d held messages, one keystroke (best of %d runs of %lld keystrokes)\n",
        messageCount, rounds, static_cast<long long>(queries.size()));
    std::printf("reference (QString::contains, case-insensitive): %.2f ms\n", caseInsensitive);
    std::printf("reference (QString::contains, exact case):       %.2f ms\n", caseSensitive);
    std::printf("MessageSearchIndex::search:                      %.2f ms   ratio %.2f (to exact case %.2f)\n", search,
        search / caseInsensitive, search / caseSensitive);
    std::printf("folded copies: held %.1f MiB (the texts themselves %.1f MiB)\n", heldMiB, textMiB);
    std::printf("longest slice searching while typing (%lld messages): %.2f ms\n",
        static_cast<long long>(ConversationSearch::sliceSize), longestSliceMs);
    std::printf("folding in slices of %lld messages: first %.0f ms (longest slice %.2f ms), after an arrival %.0f ms "
                "(longest slice %.2f ms)\n",
        static_cast<long long>(ConversationSearch::foldSliceSize), buildMs, longestBuildSliceMs, refoldMs,
        longestRefoldMs);
    return sink > 0 ? 0 : 1;
}
