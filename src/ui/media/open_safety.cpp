/*
 * Decides whether a received file may run programs and whether its content matches the kind it was
 * sent as. mayRunPrograms tries the cheap tests first: the extensions of the file's name and of a
 * second given name, then the execute permission bits, and only then reads the file's first
 * runnableHeadBytes bytes for a known signature or a launcher header. A file it cannot open counts
 * as runnable. contentMatchesKind decodes the file for photos and matches its MIME type by content
 * for videos; any other kind never matches.
 */
#include "media/open_safety.h"

#include "rules/file_kinds.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace vexora {

namespace {

const QSet<QString>& runnableExtensions()
{
    static const QSet<QString> extensions {
        // Windows programs, scripts, installers and shortcuts.
        u"exe"_qs,
        u"com"_qs,
        u"scr"_qs,
        u"pif"_qs,
        u"msi"_qs,
        u"msp"_qs,
        u"msix"_qs,
        u"appx"_qs,
        u"bat"_qs,
        u"cmd"_qs,
        u"ps1"_qs,
        u"psm1"_qs,
        u"vb"_qs,
        u"vbs"_qs,
        u"vbe"_qs,
        u"js"_qs,
        u"jse"_qs,
        u"wsf"_qs,
        u"wsh"_qs,
        u"hta"_qs,
        u"lnk"_qs,
        u"url"_qs,
        u"reg"_qs,
        u"cpl"_qs,
        u"msc"_qs,
        u"inf"_qs,
        u"scf"_qs,
        u"gadget"_qs,
        u"application"_qs,
        u"dll"_qs,
        u"sys"_qs,
        // Linux and macOS programs, scripts, packages and launchers.
        u"sh"_qs,
        u"bash"_qs,
        u"zsh"_qs,
        u"csh"_qs,
        u"ksh"_qs,
        u"fish"_qs,
        u"desktop"_qs,
        u"appimage"_qs,
        u"run"_qs,
        u"bin"_qs,
        u"elf"_qs,
        u"out"_qs,
        u"so"_qs,
        u"deb"_qs,
        u"rpm"_qs,
        u"snap"_qs,
        u"flatpak"_qs,
        u"flatpakref"_qs,
        u"app"_qs,
        u"command"_qs,
        u"tool"_qs,
        u"dmg"_qs,
        u"pkg"_qs,
        // Interpreted programs that a desktop may start on a double click.
        u"jar"_qs,
        u"py"_qs,
        u"pyw"_qs,
        u"pyz"_qs,
        u"pl"_qs,
        u"rb"_qs,
        u"php"_qs,
        u"lua"_qs,
        u"tcl"_qs,
        u"apk"_qs,
        // Office documents that carry macros.
        u"docm"_qs,
        u"dotm"_qs,
        u"xlsm"_qs,
        u"xltm"_qs,
        u"xlam"_qs,
        u"pptm"_qs,
        u"potm"_qs,
        u"ppam"_qs,
    };
    return extensions;
}

bool isExecutableByPermission(const QFileInfo& file)
{
    // Any one execute bit, for owner, user, group or others, is enough.
    return (file.permissions() & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther)) != 0;
}

bool isPhoto(const QString& path)
{
    QImageReader reader(path);
    // The format comes from the bytes, not the extension, so a renamed file is judged by its
    // content; SVG is refused, and an image whose size cannot be read does not count.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    return reader.canRead() && !format.startsWith("svg") && reader.size().isValid();
}

bool isVideo(const QString& path)
{
    // MatchContent makes the type come from the file's bytes, not its name.
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent).name().startsWith(u"video/"_qs);
}

} // namespace

QString runRiskWarning()
{
    return u"This file can run programs on your computer"_qs;
}

bool hasRunnableExtension(const QString& name)
{
    // Every part after the first dot: a hidden "exe" before a harmless last extension still runs
    // where the last one is not shown.
    const QStringList parts = name.split(u'.');
    return std::any_of(parts.cbegin() + 1, parts.cend(),
        [](const QString& part) { return runnableExtensions().contains(part.trimmed().toLower()); });
}

bool hasRunnableHead(const QByteArray& head)
{
    static const QByteArrayList magics {
        QByteArrayLiteral("\x7f"
                          "ELF"),
        QByteArrayLiteral("MZ"),
        QByteArrayLiteral("#!"),
        QByteArrayLiteral("\xfe\xed\xfa\xce"),
        QByteArrayLiteral("\xfe\xed\xfa\xcf"),
        QByteArrayLiteral("\xce\xfa\xed\xfe"),
        QByteArrayLiteral("\xcf\xfa\xed\xfe"),
    };
    // A head starting with any listed signature counts as runnable.
    if (std::any_of(
            magics.cbegin(), magics.cend(), [&head](const QByteArray& magic) { return head.startsWith(magic); })) {
        return true;
    }
    // A launcher may open with comments and blank lines; its group header starts a line.
    static const QRegularExpression launcher(QStringLiteral("(^|\\n)[ \\t]*\\[Desktop Entry\\]"));
    return QString::fromLatin1(head).contains(launcher);
}

bool mayRunPrograms(const QString& path, const QString& senderName)
{
    const QFileInfo file(path);
    if (hasRunnableExtension(file.fileName()) || hasRunnableExtension(senderName) || isExecutableByPermission(file)) {
        return true;
    }
    QFile reading(path);
    if (!reading.open(QIODevice::ReadOnly)) {
        // A file that cannot be read is treated as able to run programs, so the user is asked
        // rather than the file opened unseen.
        return true;
    }
    return hasRunnableHead(reading.read(runnableHeadBytes));
}

bool contentMatchesKind(const QString& path, int kind)
{
    switch (kind) {
    case PhotoKind:
        return isPhoto(path);
    case VideoKind:
        return isVideo(path);
    // Only photos and videos are ever checked; every other kind reports a mismatch.
    default:
        return false;
    }
}

} // namespace vexora
