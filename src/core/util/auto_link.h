#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <functional>

namespace vexora {

enum class TextElementType { text, link };

struct TextElement {
    TextElementType type = TextElementType::text;
    QString text;

    friend bool operator==(const TextElement&, const TextElement&) = default;
};

// Web addresses, phone numbers and e-mail addresses, tried in that order at each position.
// The pattern follows the JavaScript flavour of the message apps: "\d" and "\w" are ASCII,
// "\s" is any Unicode white space and "." stops at line terminators.
[[nodiscard]] const QRegularExpression& linkExpression();

// The blue of links in message texts on light grounds; screens with dark grounds pass their own.
inline constexpr char16_t linkColorName[] = u"#1565C0";

// Splits a message text into plain runs and links, left to right; matches never overlap.
[[nodiscard]] QList<TextElement> generateElements(const QString& text);

// The elements as rich text for a read-only text view: plain runs escaped, each link wrapped in
// an anchor whose target is "link:<index of the element>", so a click can be mapped back to the
// exact matched text with `linkTextAt`. Line breaks become <br>. Links are drawn in `linkColor`
// and without the underline rich text gives anchors by default, which would run under the time
// laid over the text's last line.
[[nodiscard]] QString toLinkedHtml(const QList<TextElement>& elements, QStringView linkColor = linkColorName);
// The same, with each element's words written by `writeRun` (given them and where they start in
// the whole text) in place of plain escaping: it must escape them itself.
using HtmlRunWriter = std::function<QString(QStringView words, qsizetype start)>;
[[nodiscard]] QString toLinkedHtml(
    const QList<TextElement>& elements, const HtmlRunWriter& writeRun, QStringView linkColor = linkColorName);
// The text of the element an anchor target names, or a null string.
[[nodiscard]] QString linkTextAt(const QList<TextElement>& elements, const QString& anchor);

// A click on a link: only the primary button, and not when the press was held for the
// long-press time (which cancels it). Times are in milliseconds from any fixed origin.
class LinkPressTracker {
public:
    static constexpr qint64 longPressMs = 510;

    void press(bool primaryButton, qint64 atMs);
    // True when the release completes a click that must open the link.
    [[nodiscard]] bool release(qint64 atMs);
    void cancel() { pressed_ = false; }

private:
    bool pressed_ = false;
    qint64 pressedAt_ = 0;
};

} // namespace vexora
