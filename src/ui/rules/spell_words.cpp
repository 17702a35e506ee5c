/*
 * Picks out the spans of composer text a spelling dictionary should judge. `checkableWords` walks
 * Unicode word boundaries and pairs each start of a word with the following end. A word is kept
 * only if it has a letter, has no digit and does not overlap any span `excludedSpans` found for
 * links or mentions. Every span is a start and a length in UTF-16 units of the text.
 */
#include "rules/spell_words.h"

#include "util/auto_link.h"
#include "util/mentions.h"

#include <QRegularExpression>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace vexora {
namespace {

// The parts of the text no dictionary judges: links of every kind and mentions.
QList<WordSpan> excludedSpans(const QString& text)
{
    QList<WordSpan> spans;
    auto links = linkExpression().globalMatch(text);
    while (links.hasNext()) {
        const auto match = links.next();
        spans.append({ match.capturedStart(), match.capturedLength() });
    }
    // The trigger must start the text or follow whitespace, so the trigger inside "a@b" starts no
    // mention; the expression is built once, with the trigger of its first use.
    static const QRegularExpression mention(u"(?<!\\S)%1\\S+"_qs.arg(QChar(mentionTrigger)));
    auto mentions = mention.globalMatch(text);
    while (mentions.hasNext()) {
        const auto match = mentions.next();
        spans.append({ match.capturedStart(), match.capturedLength() });
    }
    return spans;
}

bool overlaps(const WordSpan& word, const QList<WordSpan>& excluded)
{
    return std::any_of(excluded.cbegin(), excluded.cend(), [&word](const WordSpan& span) {
        // Half-open ranges: a word {5,3} and a span {8,2} give 5 < 10 but 8 < 8 is false, so a
        // word that only touches a link is still checked.
        return word.start < span.start + span.length && span.start < word.start + word.length;
    });
}

// Letters and the marks that belong to them, with an apostrophe inside; no digit.
bool isDictionaryWord(QStringView word)
{
    bool hasLetter = false;
    // Works on code points, so a surrogate pair is judged as one character; a single digit
    // anywhere, as in "abc1", drops the word, and an emoji alone has no letter.
    for (const char32_t c : word.toUcs4()) {
        if (QChar::isDigit(c)) {
            return false;
        }
        hasLetter = hasLetter || QChar::isLetter(c);
    }
    return hasLetter;
}

} // namespace

QList<WordSpan> checkableWords(const QString& text)
{
    const QList<WordSpan> excluded = excludedSpans(text);
    QList<WordSpan> words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    qsizetype start = -1;
    // Position 0 is tried before the first `toNextBoundary`, so a word at the very start gets its
    // start; the loop ends when the finder returns -1.
    for (qsizetype at = 0; at != -1 && at <= text.size(); at = finder.toNextBoundary()) {
        const auto reasons = finder.boundaryReasons();
        if (reasons.testFlag(QTextBoundaryFinder::StartOfItem)) {
            start = at;
        }
        // An end seen without a preceding start is ignored.
        if (reasons.testFlag(QTextBoundaryFinder::EndOfItem) && start >= 0) {
            const WordSpan word { start, at - start };
            if (isDictionaryWord(QStringView(text).sliced(word.start, word.length)) && !overlaps(word, excluded)) {
                words.append(word);
            }
            start = -1;
        }
    }
    return words;
}

} // namespace vexora
