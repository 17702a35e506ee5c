#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QTextDocument>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vexora {

class SpellHighlighter;

// Marks the composer's misspelt words with a wavy red line as the user types, and answers the
// field's right-click on one: its suggestions, keeping it in the user's list, or ignoring it.
// Each paragraph is checked again only when it changes, and each word is looked up once.
class ComposerSpelling : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
public:
    explicit ComposerSpelling(QObject* parent = nullptr);
    ~ComposerSpelling() override;

    [[nodiscard]] QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    // Marks the words of this document (the field's, or any other).
    void attach(QTextDocument* document);

    // The misspelt word at a position of the text: its start, length, text and the menu's entries
    // (label and action): up to five suggestions, "Add to dictionary", "Ignore". An empty map
    // where there is none.
    Q_INVOKABLE [[nodiscard]] QVariantMap misspeltWordAt(const QString& text, int position) const;
    // Carries out a menu entry for the word `found` names.
    Q_INVOKABLE void choose(const QVariantMap& found, const QVariantMap& entry);
    void addToDictionary(const QString& word);
    void ignore(const QString& word);

    [[nodiscard]] static QString addToDictionaryText() { return u"Add to dictionary"_qs; }
    [[nodiscard]] static QString ignoreText() { return u"Ignore"_qs; }

signals:
    void documentChanged();
    // The field replaces `length` characters from `start` with `replacement`, keeping its undo.
    void replaceRequested(int start, int length, const QString& replacement);

private:
    QPointer<QQuickTextDocument> document_;
    // Owned by its document, which may go first.
    QPointer<SpellHighlighter> highlighter_;
};

} // namespace vexora
