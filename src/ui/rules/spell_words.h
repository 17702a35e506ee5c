#pragma once

#include <QList>
#include <QString>

namespace vexora {

struct WordSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const WordSpan&, const WordSpan&) = default;
};

// The words of a composer text that a spelling dictionary should judge, left to right: runs of
// letters as Unicode splits words ("don't" is one), never a part of a web address, phone number
// or e-mail address, a mention ("@Ann Lee" from the "@" to the end of its word), a word with a
// digit in it, or an emoji.
[[nodiscard]] QList<WordSpan> checkableWords(const QString& text);

} // namespace vexora
