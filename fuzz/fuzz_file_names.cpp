// The rules for file names from outside: the extension, the kind and icon it stands for, the
// name as drawn on tiles, and the name a download is stored under.
//
// Input: one settings byte, then the name. Bit 0 on: the name is read as raw UTF-16 units (lone
// surrogates included), otherwise as UTF-8. Bits 1-7: the length the shown name is cut to.
#include "fuzz_support.h"
#include "rules/file_kinds.h"
#include "transfer/transfer_paths.h"

#include <algorithm>

using namespace vexora;

namespace {

QString nameFrom(const std::uint8_t* data, std::size_t size, bool utf16)
{
    if (!utf16) {
        return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    QString name(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i) {
        name[i] = QChar(static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
    }
    return name;
}

// Nothing that hides, reorders or breaks the text, and no path separator, is left to be drawn.
bool drawable(const QString& shown)
{
    for (const char32_t c : shown.toUcs4()) {
        const auto category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || c == U'/' || c == U'\\') {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int count = data[0] >> 1;
    const QString name = nameFrom(data + 1, size - 1, (data[0] & 1) != 0);

    fuzz::require(getFileExtension(name).size() <= 5, "extension longer than five");
    const int kind = getFileTypeFromFileName(name);
    (void)getIconForAttachment(kind, name);
    (void)getIconForAttachment(OtherFileKind, name);

    const QString shown = displayFileName(name, count);
    fuzz::require(shown.size() <= count + 3, "shown name longer than its cut");
    fuzz::require(drawable(shown), "shown name keeps a hidden or separating character");
    (void)truncateWithEllipsis(count, name);

    // A download always lands directly in the transfer folder.
    const QString stored = downloadFileName(name, QByteArrayLiteral("\xab\x01"));
    fuzz::require(!stored.isEmpty() && stored != u"."_qs && stored != u".."_qs, "unusable download name");
    const bool plain = std::none_of(stored.cbegin(), stored.cend(),
        [](QChar c) { return c.unicode() < 0x20 || QStringView(u"/\\:<>\"|?*").contains(c); });
    fuzz::require(plain, "download name leaves the folder or is refused by Windows");
    fuzz::require(withoutFormatCharacters(stored) == stored, "download name keeps a format character");
    fuzz::require(!stored.endsWith(u'.') && !stored.back().isSpace(), "download name ends in a dot or blank");
    fuzz::require(downloadFileName(stored, QByteArrayLiteral("\xab\x01")) == stored, "cleaning is not stable");
    return 0;
}
