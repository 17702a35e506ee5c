#pragma once

#include "model/conversation.h"
#include "util/mentions.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vexora {

// What a key does to an open suggestion list; keys it does not take go on to the composer.
enum class MentionKey { PassOn, Previous, Next, Choose, Close };
[[nodiscard]] MentionKey mentionKeyAction(int key, Qt::KeyboardModifiers modifiers);

// Where a selection started: the caret itself when nothing is selected.
[[nodiscard]] int caretBaseOffset(int cursorPosition, int selectionStart, int selectionEnd);

// The suggestion box: as high as its rows up to 300, as wide as the composer row up to the
// window's width less 350.
[[nodiscard]] qreal suggestionBoxHeight(qreal contentHeight);
[[nodiscard]] qreal suggestionBoxWidth(qreal windowWidth, qreal rowWidth);

// The participants offered while the word at the composer's caret holds "@", for one group
// conversation. The composer reports every change of its text or caret; a chosen participant
// comes back as an edit of the text for the composer to make. Rows come and go as the word
// narrows or widens the choice, so the list keeps its place.
class MentionSuggestionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString uid READ uid WRITE setUid NOTIFY uidChanged)
    // The show-suggestions flag with something to show: only then is the list drawn.
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(int highlighted READ highlighted NOTIFY highlightedChanged)
public:
    enum Role : int {
        NameRole = Qt::UserRole + 1,
        ProfileUrlRole,
        FirstLineRole,
        SecondLineRole,
        AccessibleNameRole,
        HighlightedRole,
        BackgroundRole,
    };

    explicit MentionSuggestionModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] QString uid() const;
    void setUid(const QString& uid);
    [[nodiscard]] bool isOpen() const { return showSuggestions_ && !rows_.isEmpty(); }
    [[nodiscard]] int highlighted() const { return highlighted_; }
    [[nodiscard]] const GroupParticipant* participantAt(int row) const;

    // Every change of the composer's text, caret or selection.
    Q_INVOKABLE void suggestionListerner(const QString& text, int cursorPosition, int selectionStart, int selectionEnd);
    // True when the open list took the key (the composer must then neither send nor type it).
    // Enter chooses the highlighted row, except after a word that already names a participant in
    // full while the arrow keys have not moved the highlight: then the composer sends.
    Q_INVOKABLE bool keyPressed(int key, int modifiers);
    Q_INVOKABLE void choose(int row);
    Q_INVOKABLE void close();
    Q_INVOKABLE [[nodiscard]] qreal boxHeight(qreal contentHeight) const { return suggestionBoxHeight(contentHeight); }
    Q_INVOKABLE [[nodiscard]] qreal boxWidth(qreal windowWidth, qreal rowWidth) const
    {
        return suggestionBoxWidth(windowWidth, rowWidth);
    }

signals:
    void uidChanged();
    void openChanged();
    void highlightedChanged();
    // The composer replaces the characters from `start` to `end` by `replacement` and puts the
    // caret at `caret`.
    void mentionInserted(int start, int end, const QString& replacement, int caret);

private:
    void readParticipants();
    void askForDetailsOnce();
    void refilter();
    void showRows(const QList<qsizetype>& next);
    void setHighlight(int row);
    [[nodiscard]] bool entersFinishedMention(int key) const;

    ConversationPtr conversation_;
    QList<GroupParticipant> participants_;
    MentionCandidates candidates_;
    // Indexes into participants_, ascending.
    QList<qsizetype> rows_;
    std::optional<LengthMap> selectedWord_;
    bool showSuggestions_ = false;
    bool wasOpen_ = false;
    bool detailsAsked_ = false;
    int highlighted_ = -1;
    bool highlightMoved_ = false; // by the arrow keys since the rows last changed
};

} // namespace vexora
