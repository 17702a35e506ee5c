#include "transfer/transfer_paths.h"

#include "util/private_files.h"

#include <vexora/build_settings.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace vexora {

namespace {

constexpr qsizetype sha256Bytes = 32;

// Characters no Windows file name may hold; a name with one could not be written there.
bool isRefusedByWindows(QChar c)
{
    return c.unicode() < 0x20 || QStringView(u"<>\"|?*").contains(c);
}

// "NUL", "con.txt", "COM1", "lpt¹", "CONIN$": names that open a device on Windows whatever folder
// they are in, whatever their case and extension, and with the blanks and dots Windows drops.
bool isWindowsDeviceName(const QString& name)
{
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList devices { u"CON"_qs, u"PRN"_qs, u"AUX"_qs, u"NUL"_qs, u"CONIN$"_qs, u"CONOUT$"_qs,
        u"CLOCK$"_qs };
    // Windows takes the superscript digits one, two and three as port numbers too.
    static const QString portDigits = u"0123456789\u00b9\u00b2\u00b3"_qs;
    const bool numbered = stem.size() == 4 && (stem.startsWith(u"COM"_qs) || stem.startsWith(u"LPT"_qs))
        && portDigits.contains(stem.back());
    return numbered || devices.contains(stem);
}

// Windows drops trailing dots and blanks, so "a.exe. " would be stored as another name there.
QString withoutTrailingDotsAndBlanks(QString name)
{
    qsizetype end = name.size();
    while (end > 0 && (name.at(end - 1) == u'.' || name.at(end - 1).isSpace())) {
        --end;
    }
    name.truncate(end);
    return name;
}

QString folderName()
{
    return QStringLiteral("VexoraDesktop");
}

// The place the folder normally has: in the runtime folder, which is the user's alone, or else in
// a folder named for the user in the shared temporary folder.
QString usualFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && files::isPrivateFolder(runtime)) {
        return QDir(runtime).filePath(folderName());
    }
    const QString userFolder = QDir(QDir::tempPath()).filePath(u"vexora-"_qs + files::currentUserTag());
    return QDir(userFolder).filePath(folderName());
}

bool ensureWithParent(const QString& folder)
{
    return files::ensurePrivateFolder(QFileInfo(folder).absolutePath()) && files::ensurePrivateFolder(folder);
}

// A fresh folder taken when the usual place was refused; used for the rest of the process (while
// the temporary folder stays the same) so that every file of the session lands in one place.
struct Spare {
    QString tempPath;
    QString root;
};

std::mutex folderMutex;

Spare& spare()
{
    static Spare chosen;
    return chosen;
}

QString spareFolder()
{
    Spare& chosen = spare();
    if (!chosen.root.isEmpty()
        && (chosen.tempPath != QDir::tempPath() || !files::isPrivateFolder(chosen.root)
            || !files::ensurePrivateFolder(QDir(chosen.root).filePath(folderName())))) {
        chosen = {};
    }
    return chosen.root.isEmpty() ? QString() : QDir(chosen.root).filePath(folderName());
}

QString takeSpareFolder(const QString& refused)
{
    const QString root = files::makeFreshPrivateFolder(QDir::tempPath(), u"vexora-"_qs);
    const QString folder = root.isEmpty() ? QString() : QDir(root).filePath(folderName());
    if (folder.isEmpty() || !files::ensurePrivateFolder(folder)) {
        throw std::runtime_error("cannot create a private transfer folder in " + QDir::tempPath().toStdString());
    }
    qInfo().noquote() << u"The attachment folder "_qs + refused + u" is not private; using "_qs + folder;
    spare() = { QDir::tempPath(), root };
    return folder;
}

bool removePrivateFolder(const QString& path)
{
    // A link or a folder of somebody else at the path was never ours: it is left alone.
    return !files::isPrivateFolder(path) || QDir(path).removeRecursively();
}

} // namespace

QString transferFolderPath()
{
    const std::lock_guard lock(folderMutex);
    if (const QString folder = spareFolder(); !folder.isEmpty()) {
        return folder;
    }
    const QString usual = usualFolder();
    return ensureWithParent(usual) ? usual : takeSpareFolder(usual);
}

QString downloadFolderPath(const QByteArray& checksum)
{
    if (checksum.size() != sha256Bytes) {
        throw std::runtime_error("the descriptor carries no SHA-256 checksum");
    }
    const QString folder = QDir(transferFolderPath()).filePath(QString::fromLatin1(checksum.toHex()));
    if (!files::ensurePrivateFolder(folder)) {
        throw std::runtime_error("cannot create the download folder");
    }
    return folder;
}

void removeTransferFolder()
{
    const std::lock_guard lock(folderMutex);
    const QString usual = usualFolder();
    bool removed = removePrivateFolder(usual);
    Spare& chosen = spare();
    if (!chosen.root.isEmpty()) {
        removed = removePrivateFolder(chosen.root) && removed;
        chosen = {};
    }
    if (!removed) {
        qInfo().noquote() << u"Could not delete all application data"_qs;
    }
    if (!files::isPrivateFolder(usual)) {
        qInfo().noquote() << u"Application data not exist"_qs;
    }
}

bool isObjectIdentifier(const QString& mediaUrl)
{
    if (mediaUrl.isEmpty() || mediaUrl == u"."_qs || mediaUrl.contains(u".."_qs)) {
        return false;
    }
    static const QRegularExpression forbidden(QStringLiteral("[/\\\\?#%\\p{Cc}\\p{Zl}\\p{Zp}]"));
    return !mediaUrl.contains(forbidden);
}

QUrl defaultObjectServerUrl()
{
    return objectServerRoot(QUrl(QString::fromUtf8(build::objectServerUrl)));
}

QUrl objectServerRoot(const QUrl& base)
{
    QUrl root = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    root.setPath(QStringLiteral("/"));
    return root;
}

QUrl objectDownloadUrl(const QUrl& base, const QString& mediaUrl)
{
    return QUrl(objectServerRoot(base).toString() + mediaUrl);
}

QString withoutFormatCharacters(QStringView text)
{
    // Walked by hand: a lone surrogate stays as it is, where decoding would replace it.
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        if (QChar::category(c) != QChar::Other_Format) {
            kept += text.mid(i, pair ? 2 : 1);
        }
        i += pair ? 1 : 0;
    }
    return kept;
}

QString downloadFileName(const QString& fileName, const QByteArray& checksum)
{
    // Found without a regular expression: one refuses text with a lone surrogate and would keep
    // the separators in. A colon ends a drive ("C:x") or opens a stream ("a:b") on Windows, so it
    // separates components too.
    const auto isSeparator = [](QChar c) { return c == u'/' || c == u'\\' || c == u':'; };
    const auto lastSeparator = std::find_if(fileName.crbegin(), fileName.crend(), isSeparator);
    QString last = withoutFormatCharacters(fileName.right(std::distance(fileName.crbegin(), lastSeparator)));
    for (QChar& c : last) {
        if (isRefusedByWindows(c)) {
            c = u'_';
        }
    }
    last = withoutTrailingDotsAndBlanks(last);
    const bool usable = !last.isEmpty() && !isWindowsDeviceName(last);
    return usable ? last : QString::fromLatin1(checksum.toHex());
}

} // namespace vexora
