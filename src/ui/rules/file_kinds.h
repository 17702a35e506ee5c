#pragma once

#include "rules/icons.h"

#include <QColor>
#include <QString>

namespace vexora {

// Attachment kinds, as `fileType` carries them.
enum FileKind : int {
    PhotoKind = 0,
    VideoKind = 1,
    AudioItemKind = 2,
    PdfKind = 3,
    OtherFileKind = 4,
    WordKind = 6,
    PresentationKind = 7,
    SpreadsheetKind = 8,
    ArchiveKind = 9,
    AudioFileKind = 10,
};

// The text after the last "." of the trimmed name, at most 5 characters; "" without one.
[[nodiscard]] QString getFileExtension(const QString& name);

// The text itself when it has at most `count` characters, else its first `count` and "...".
[[nodiscard]] QString truncateWithEllipsis(int count, const QString& text);

// The kind an extension stands for (compared in lower case); 4 for anything unknown.
[[nodiscard]] int getFileTypeFromFileName(const QString& name);

// How a summary line names an attachment of `kind`: "Image", "Video", or "File" for every other
// kind (a conversation row's subtitle and a reply's quote).
[[nodiscard]] QString fileKindWord(int kind);
// The same three kinds for QML's subtitle icon: "image", "video" or "file".
[[nodiscard]] QString fileKindIconName(int kind);

struct FileIcon {
    icons::Icon icon = icons::File;
    QColor color;
    friend bool operator==(const FileIcon&, const FileIcon&) = default;
};

// The icon of a kind; unknown kinds get the generic file icon.
[[nodiscard]] FileIcon iconFileIcon(int kind);
// A document (kind 4) with a name takes the icon of its extension; any other kind its own.
[[nodiscard]] FileIcon getIconForAttachment(int kind, const QString& name);

// "1023 B", "1 KB", "1.50 KB", "1.50 MB": two decimals unless the value is whole in its unit.
[[nodiscard]] QString fileSizeText(qint64 bytes);

// A name from outside as it may be drawn: its last path component, without format characters
// (as the stored name), control characters replaced, cut to `count` characters with "...".
[[nodiscard]] QString displayFileName(const QString& name, int count = 20);

// Names on tiles and in the upload dialog are cut here.
inline constexpr int shownNameLength = 20;

} // namespace vexora
