#include "util/auto_link.h"

namespace vexora {

namespace {

// JavaScript's "\s" and line terminators, spelled out for PCRE.
constexpr char16_t whiteSpace[] = u"\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                                  u"\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}";
constexpr char16_t notLineTerminator[] = u"[^\\n\\r\\x{2028}\\x{2029}]";

QString pattern()
{
    const QString any = QString::fromUtf16(notLineTerminator);
    const QString notAtOrSpace = u"[^@"_qs + QString::fromUtf16(whiteSpace) + u"]"_qs;
    const QString web = u"(http://www"_qs + any + u"|https://www"_qs + any
        + u"|http://|https://)?[A-Za-z0-9]+([\\-.]{1}[A-Za-z0-9]+)*\\.[A-Za-z]{2,5}(:[0-9]{1,5})?(/"_qs + any
        + u"*)?"_qs;
    const QString phone = u"[+0][0-9]+[0-9-]+[0-9]"_qs;
    // "[^@\\W]" is an ASCII word character. The domain is one run up to a dot, not a repeated group:
    // both take the same text up to the last dot that lets the ending follow, but the repeated
    // group splits a run of dots in exponentially many ways before it gives up.
    const QString email = notAtOrSpace + u"+@"_qs + notAtOrSpace + u"+\\.[A-Za-z0-9_]+"_qs;
    return u"("_qs + web + u"|"_qs + phone + u"|"_qs + email + u")"_qs;
}

} // namespace

const QRegularExpression& linkExpression()
{
    static const QRegularExpression expression(pattern());
    return expression;
}

QList<TextElement> generateElements(const QString& text)
{
    QList<TextElement> elements;
    if (text.isEmpty()) {
        return elements;
    }
    qsizetype position = 0;
    auto matches = linkExpression().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart() > position) {
            elements.append({ TextElementType::text, text.mid(position, match.capturedStart() - position) });
        }
        elements.append({ TextElementType::link, match.captured() });
        position = match.capturedEnd();
    }
    if (position < text.size()) {
        elements.append({ TextElementType::text, text.mid(position) });
    }
    return elements;
}

QString toLinkedHtml(const QList<TextElement>& elements, QStringView linkColor)
{
    return toLinkedHtml(
        elements,
        [](QStringView words, qsizetype) { return words.toString().toHtmlEscaped().replace(u'\n', u"<br>"_qs); },
        linkColor);
}

QString toLinkedHtml(const QList<TextElement>& elements, const HtmlRunWriter& writeRun, QStringView linkColor)
{
    // Blanks are kept as typed: the time trailer is made of them.
    QString html = u"<span style=\"white-space:pre-wrap\">"_qs;
    qsizetype start = 0;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QString written = writeRun(elements[i].text, start);
        start += elements[i].text.size();
        if (elements[i].type == TextElementType::link) {
            html += u"<a href=\"link:"_qs + QString::number(i) + u"\" style=\"color:"_qs + linkColor.toString()
                + u";text-decoration:none\">"_qs + written + u"</a>"_qs;
        } else {
            html += written;
        }
    }
    return html + u"</span>"_qs;
}

QString linkTextAt(const QList<TextElement>& elements, const QString& anchor)
{
    if (!anchor.startsWith(u"link:"_qs)) {
        return {};
    }
    bool ok = false;
    const qsizetype index = anchor.mid(5).toLongLong(&ok);
    if (!ok || index < 0 || index >= elements.size() || elements[index].type != TextElementType::link) {
        return {};
    }
    return elements[index].text;
}

void LinkPressTracker::press(bool primaryButton, qint64 atMs)
{
    pressed_ = primaryButton;
    pressedAt_ = atMs;
}

bool LinkPressTracker::release(qint64 atMs)
{
    const bool click = pressed_ && atMs - pressedAt_ < longPressMs;
    pressed_ = false;
    return click;
}

} // namespace vexora
