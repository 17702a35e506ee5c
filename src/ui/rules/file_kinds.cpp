/*
 * Turns attachment names, kinds and sizes into what tiles and summary lines show. An extension
 * maps to a kind, a kind to an icon and palette colour, a byte count to a size text, and a name
 * from outside to a short drawable string. Only the generic kind looks at the file name for its
 * icon. The one lookup table is built on first use.
 */
#include "rules/file_kinds.h"

#include "rules/palette.h"
#include "transfer/transfer_paths.h"

#include <QHash>

#include <array>

namespace vexora {

QString getFileExtension(const QString& name)
{
    // Every dot splits the name, so "a.tar.gz" gives "gz" and a name ending in a dot gives "".
    const QStringList parts = name.trimmed().split(u'.');
    if (parts.size() < 2) {
        return {};
    }
    return parts.last().left(5);
}

QString truncateWithEllipsis(int count, const QString& text)
{
    if (text.size() <= count) {
        return text;
    }
    // A negative count keeps nothing and returns just "...".
    qsizetype cut = std::max(count, 0);
    // Never split a character that takes two UTF-16 units.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.left(cut) + u"..."_qs;
}

int getFileTypeFromFileName(const QString& name)
{
    static const QHash<QString, int> kinds = [] {
        QHash<QString, int> table;
        const auto add = [&table](std::initializer_list<const char16_t*> extensions, int kind) {
            for (const char16_t* extension : extensions) {
                table.insert(QString::fromUtf16(extension), kind);
            }
        };
        add({ u"pdf" }, PdfKind);
        add({ u"zip" }, ArchiveKind);
        add({ u"ppt", u"pptx" }, PresentationKind);
        add({ u"doc", u"docx" }, WordKind);
        add({ u"xls", u"xlsx" }, SpreadsheetKind);
        add({ u"wav", u"wma", u"mp3", u"m4a", u"aac", u"flac", u"amr", u"opus" }, AudioFileKind);
        add({ u"mp4", u"3gp", u"mpeg", u"mpg", u"webm", u"mp2", u"mpv", u"mpe", u"m4v", u"m4p", u"avi", u"mov" },
            VideoKind);
        return table;
    }();
    // Only the extension is lowered, so "REPORT.PDF" maps to PdfKind.
    return kinds.value(getFileExtension(name).toLower(), OtherFileKind);
}

FileIcon iconFileIcon(int kind)
{
    const Palette& palette = currentPalette();
    const QColor grey = palette.fileOther;
    switch (kind) {
    case VideoKind:
        return { icons::PlayCircle, grey };
    case AudioItemKind:
        return { icons::AudioTrack, grey };
    case PdfKind:
        return { icons::PdfDocument, palette.filePdf };
    case WordKind:
        return { icons::Document, palette.fileDocument };
    case PresentationKind:
        return { icons::Presentation, grey };
    case SpreadsheetKind:
        return { icons::Spreadsheet, palette.fileSpreadsheet };
    case ArchiveKind:
        return { icons::Package, palette.fileArchive };
    case AudioFileKind:
        return { icons::MusicNote, palette.fileAudio };
    default: // photos, other files and kinds we do not know
        return { icons::File, grey };
    }
}

FileIcon getIconForAttachment(int kind, const QString& name)
{
    if (kind == OtherFileKind && !name.isEmpty()) {
        return iconFileIcon(getFileTypeFromFileName(name));
    }
    return iconFileIcon(kind);
}

QString fileSizeText(qint64 bytes)
{
    constexpr std::array units { "KB", "MB", "GB", "TB", "PB" };
    if (bytes < 1024) {
        // A negative count shows as "0 B".
        return QString::number(std::max<qint64>(bytes, 0)) + u" B"_qs;
    }
    qint64 unitSize = 1024;
    size_t unit = 0;
    // The unit grows while the value would still reach 1024 in the next one, stopping at PB. For
    // example, 1572864 bytes gives 1572864/1024 = 1536, so MB. The remainder there is not 0, so
    // the text is "1.50 MB".
    while (unit + 1 < units.size() && bytes / unitSize >= 1024) {
        unitSize *= 1024;
        ++unit;
    }
    const QString suffix = u' ' + QString::fromLatin1(units.at(unit));
    if (bytes % unitSize == 0) {
        return QString::number(bytes / unitSize) + suffix;
    }
    return QString::number(static_cast<double>(bytes) / static_cast<double>(unitSize), 'f', 2) + suffix;
}

QString displayFileName(const QString& name, int count)
{
    QString shown = name;
    shown.replace(u'\\', u'/');
    // Backslashes count as separators too. A name that ends in a separator falls back to the whole
    // name, and its separators are then replaced.
    shown = shown.section(u'/', -1);
    if (shown.isEmpty()) {
        shown = name;
    }
    // The invisible characters that reorder or hide text (Cf) go as they go from the stored name,
    // so the tile reads as the file on disk; control characters are shown as replaced, judged by
    // code point.
    QString drawable;
    drawable.reserve(shown.size());
    for (const char32_t c : withoutFormatCharacters(shown).toUcs4()) {
        // Each code point is judged whole, so a control character or slash in the name becomes
        // U+FFFD.
        const bool hidden = QChar::category(c) == QChar::Other_Control || c == U'/' || c == U'\\';
        drawable += hidden ? QString(QChar(0xFFFD)) : QString::fromUcs4(&c, 1);
    }
    return truncateWithEllipsis(count, drawable);
}

QString fileKindWord(int kind)
{
    switch (kind) {
    case PhotoKind:
        return u"Image"_qs;
    case VideoKind:
        return u"Video"_qs;
    default:
        return u"File"_qs;
    }
}

QString fileKindIconName(int kind)
{
    return fileKindWord(kind).toLower();
}

} // namespace vexora
