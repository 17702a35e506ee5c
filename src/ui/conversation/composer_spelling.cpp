/*
 * Spell checking for the composer. A SpellHighlighter installed on the field's text document
 * underlines, paragraph by paragraph, the words the installed SpellChecker rejects.
 * ComposerSpelling owns that highlighter, replaces it when the document changes, and redraws it
 * when the checker or the colour scheme changes. The right-click path is separate: misspeltWordAt
 * builds the menu for the word under the cursor, and choose carries out the picked entry, either
 * through the checker or by asking the field to replace text. Both lookups first require an
 * installed, active checker and otherwise do nothing.
 */
#include "conversation/composer_spelling.h"

#include "platform/spell_checker.h"
#include "rules/palette.h"
#include "rules/spell_words.h"
#include "shell/color_schemes.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QVariantList>

namespace vexora {

class SpellHighlighter final : public QSyntaxHighlighter {
public:
    explicit SpellHighlighter(QTextDocument* document)
        : QSyntaxHighlighter(document)
    {
        misspelt_.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        // The colour is copied into the format, so a scheme change only takes effect through
        // redrawInCurrentColors.
        misspelt_.setUnderlineColor(currentPalette().error);
    }

    void redrawInCurrentColors()
    {
        misspelt_.setUnderlineColor(currentPalette().error);
        rehighlight();
    }

protected:
    void highlightBlock(const QString& text) override
    {
        SpellChecker* checker = SpellChecker::installedOrNull();
        // With no active checker the block gets no formats, so rehighlighting after the checker is
        // switched off removes the underlines it drew before.
        if (!checker || !checker->active()) {
            return;
        }
        for (const WordSpan& word : checkableWords(text)) {
            if (!checker->isCorrect(text.sliced(word.start, word.length))) {
                setFormat(static_cast<int>(word.start), static_cast<int>(word.length), misspelt_);
            }
        }
    }

private:
    QTextCharFormat misspelt_;
};

ComposerSpelling::ComposerSpelling(QObject* parent)
    : QObject(parent)
{
    if (SpellChecker* checker = SpellChecker::installedOrNull()) {
        connect(checker, &SpellChecker::changed, this, [this] {
            if (highlighter_) {
                // A word added to the dictionary or ignored can change any paragraph, so the whole
                // document is checked again.
                highlighter_->rehighlight();
            }
        });
    }
    connect(&ColorSchemes::instance(), &ColorSchemes::changed, this, [this] {
        if (highlighter_) {
            highlighter_->redrawInCurrentColors();
        }
    });
}

ComposerSpelling::~ComposerSpelling()
{
    // highlighter_ is a QPointer: if the document has already deleted the highlighter, the pointer
    // reads null and the delete does nothing.
    delete highlighter_;
}

void ComposerSpelling::setDocument(QQuickTextDocument* document)
{
    if (document == document_) {
        return;
    }
    document_ = document;
    attach(document_ ? document_->textDocument() : nullptr);
    emit documentChanged();
}

void ComposerSpelling::attach(QTextDocument* document)
{
    // This object keeps at most one highlighter at a time; passing null just removes the current
    // one.
    delete highlighter_;
    highlighter_ = document ? new SpellHighlighter(document) : nullptr;
}

QVariantMap ComposerSpelling::misspeltWordAt(const QString& text, int position) const
{
    SpellChecker* checker = SpellChecker::installedOrNull();
    if (!checker || !checker->active()) {
        return {};
    }
    for (const WordSpan& span : checkableWords(text)) {
        // The end bound is inclusive. For a span starting at 4 with length 5, positions 4 through
        // 9 match, so a cursor just after the word still finds it.
        if (position < span.start || position > span.start + span.length) {
            continue;
        }
        const QString word = text.sliced(span.start, span.length);
        if (checker->isCorrect(word)) {
            // The first span containing the position decides; a correctly spelt word there yields
            // the empty map without looking further.
            return {};
        }
        QVariantList entries;
        for (const QString& suggestion : checker->suggestions(word)) {
            entries.append(QVariantMap { { u"label"_qs, suggestion }, { u"action"_qs, u"replace"_qs } });
        }
        entries.append(QVariantMap { { u"label"_qs, addToDictionaryText() }, { u"action"_qs, u"add"_qs } });
        entries.append(QVariantMap { { u"label"_qs, ignoreText() }, { u"action"_qs, u"ignore"_qs } });
        return {
            { u"start"_qs, static_cast<int>(span.start) },
            { u"length"_qs, static_cast<int>(span.length) },
            { u"word"_qs, word },
            { u"entries"_qs, entries },
        };
    }
    return {};
}

void ComposerSpelling::choose(const QVariantMap& found, const QVariantMap& entry)
{
    const QString word = found.value(u"word"_qs).toString();
    const QString action = entry.value(u"action"_qs).toString();
    if (action == u"add") {
        addToDictionary(word);
    } else if (action == u"ignore") {
        ignore(word);
    } else if (action == u"replace") {
        // The replacement is the entry's label, which is the suggestion itself. An unknown action
        // does nothing.
        emit replaceRequested(
            found.value(u"start"_qs).toInt(), found.value(u"length"_qs).toInt(), entry.value(u"label"_qs).toString());
    }
}

void ComposerSpelling::addToDictionary(const QString& word)
{
    if (SpellChecker* checker = SpellChecker::installedOrNull()) {
        checker->addToDictionary(word);
    }
}

void ComposerSpelling::ignore(const QString& word)
{
    if (SpellChecker* checker = SpellChecker::installedOrNull()) {
        checker->ignore(word);
    }
}

} // namespace vexora
