#include "transfer/transfer_paths.h"

#include "util/log.h"
#include "util/private_files.h"

#include <vexora/build_settings.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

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

// Fresh folders taken when the usual one was refused start with this, so that a start can find
// those a crashed run left.
QString spareFolderPrefix()
{
    return folderName() + u'-';
}

// The user's cache folder: on disk (the runtime folder is often a small tmpfs that the session's
// sockets need), and the user's own. A relative $XDG_CACHE_HOME is ignored, as XDG asks.
QString cacheFolder()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        cache = QDir(QDir::homePath()).filePath(u".cache"_qs);
    }
    return cache;
}

// Everything the folder functions share, behind one lock: logout's removal and a job's check of
// its session followed by the making of a folder or file happen one after the other, never
// interleaved.
struct FolderState {
    std::mutex mutex;
    TransferSession session = 1;
    // The fresh folder in use for the rest of the process when the usual one was refused, and
    // the cache folder it was made in.
    QString spare;
    QString spareParent;
};

FolderState& state()
{
    static FolderState shared;
    return shared;
}

QString takeSpareFolder(FolderState& folders, const QString& cache, const QString& refused)
{
    const QString fresh = files::makeFreshPrivateFolder(cache, spareFolderPrefix());
    if (fresh.isEmpty()) {
        throw std::runtime_error("cannot create a private transfer folder in " + cache.toStdString());
    }
    qCInfo(lcTransfer).noquote() << u"The attachment folder "_qs + refused + u" is not private; using "_qs + fresh;
    folders.spare = fresh;
    folders.spareParent = cache;
    return fresh;
}

// With the lock held and the session checked.
QString folderOfSession(FolderState& folders)
{
    const QString cache = cacheFolder();
    if (!folders.spare.isEmpty()) {
        if (folders.spareParent == cache && files::isPrivateFolder(folders.spare)) {
            return folders.spare;
        }
        folders.spare.clear();
    }
    if (!QDir().mkpath(cache)) {
        throw std::runtime_error("cannot create the cache folder " + cache.toStdString());
    }
    const QString usual = QDir(cache).filePath(folderName());
    return files::ensurePrivateFolder(usual) ? usual : takeSpareFolder(folders, cache, usual);
}

void checkSession(const FolderState& folders, TransferSession session)
{
    if (session != folders.session) {
        throw TransferSessionEnded();
    }
}

bool removeOwnFolder(const QString& path)
{
    // A link or a folder of somebody else at the path was never ours: it is left alone.
    return !files::isOwnFolder(path) || QDir(path).removeRecursively();
}

struct Removal {
    bool found = false; // something of ours was there
    bool complete = true;
};

// Ends the session, then removes the usual folder and every fresh one beside it, also those of
// an earlier run. Returns what it found.
Removal removeEverything()
{
    FolderState& folders = state();
    const std::lock_guard lock(folders.mutex);
    ++folders.session;
    const QDir cache(cacheFolder());
    QStringList ours { cache.filePath(folderName()) };
    for (const QString& name : cache.entryList({ spareFolderPrefix() + u'*' }, QDir::Dirs | QDir::Hidden)) {
        ours.append(cache.filePath(name));
    }
    if (!folders.spare.isEmpty()) {
        ours.append(folders.spare);
        folders.spare.clear();
    }
    Removal removal;
    for (const QString& path : ours) {
        removal.found = removal.found || files::isOwnFolder(path);
        removal.complete = removeOwnFolder(path) && removal.complete;
    }
    return removal;
}

} // namespace

TransferSessionEnded::TransferSessionEnded()
    : std::runtime_error("the session has ended")
{
}

TransferSession currentTransferSession()
{
    FolderState& folders = state();
    const std::lock_guard lock(folders.mutex);
    return folders.session;
}

QString transferFolderPath(TransferSession session)
{
    FolderState& folders = state();
    const std::lock_guard lock(folders.mutex);
    checkSession(folders, session);
    return folderOfSession(folders);
}

QString downloadFolderPath(const QByteArray& checksum, TransferSession session)
{
    if (checksum.size() != sha256Bytes) {
        throw std::runtime_error("the descriptor carries no SHA-256 checksum");
    }
    FolderState& folders = state();
    const std::lock_guard lock(folders.mutex);
    checkSession(folders, session);
    const QString folder = QDir(folderOfSession(folders)).filePath(QString::fromLatin1(checksum.toHex()));
    if (!files::ensurePrivateFolder(folder)) {
        throw std::runtime_error("cannot create the download folder");
    }
    return folder;
}

QString placeTransferFile(TransferSession session, const QString& name, const QByteArray& bytes)
{
    FolderState& folders = state();
    const std::lock_guard lock(folders.mutex);
    checkSession(folders, session);
    QFile file(QDir(folderOfSession(folders)).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
        throw std::runtime_error("cannot create " + file.fileName().toStdString());
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
    }
    return file.fileName();
}

void removeTransferFolder()
{
    if (!removeEverything().complete) {
        qCInfo(lcTransfer).noquote() << u"Could not delete all application data"_qs;
    }
    if (!files::isOwnFolder(QDir(cacheFolder()).filePath(folderName()))) {
        qCInfo(lcTransfer).noquote() << u"Application data not exist"_qs;
    }
}

void removeTransferFolderLeftovers()
{
    const Removal removal = removeEverything();
    if (!removal.complete) {
        qCInfo(lcTransfer).noquote() << u"Could not delete the attachments of an earlier run"_qs;
    } else if (removal.found) {
        qCInfo(lcTransfer).noquote() << u"Deleted the attachments of an earlier run"_qs;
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
