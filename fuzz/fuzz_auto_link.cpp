// Link detection over message texts: the split into plain runs and links, the rich text made
// from it, and the mapping of an anchor back to its text.
#include "fuzz_support.h"
#include "util/auto_link.h"

using namespace vexora;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<TextElement> elements = generateElements(text);
    QString joined;
    for (const TextElement& element : elements) {
        fuzz::require(!element.text.isEmpty(), "empty element");
        joined += element.text;
    }
    // Matches never overlap and nothing is dropped: the elements give back the text.
    fuzz::require(joined == text, "elements differ from the text");
    (void)toLinkedHtml(elements);
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QString linked = linkTextAt(elements, QStringLiteral("link:%1").arg(i));
        fuzz::require(elements[i].type == TextElementType::link ? linked == elements[i].text : linked.isNull(),
            "anchor maps to the wrong text");
    }
    (void)linkTextAt(elements, text);
    return 0;
}
