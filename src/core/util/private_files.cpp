/*
 * Makes and checks folders and files meant for the current user alone. On Unix the checks use
 * lstat, opens with O_NOFOLLOW, and fstat/fchmod on the opened descriptor, so a check and its
 * action concern the same entry. Elsewhere they rely on QFileInfo and Qt's mkdir. Random names
 * come from the system generator, and the functions that make new entries try at most nameAttempts
 * names.
 */
#include "util/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <filesystem>
#include <system_error>
#endif

namespace vexora::files {

namespace {

// Bounds how many random names are tried when each one fails.
constexpr int nameAttempts = 16;

// Two 64-bit random numbers in base 36, each up to 13 digits, with no padding.
QString randomName(const QString& prefix)
{
    quint64 bits[2];
    QRandomGenerator::system()->fillRange(bits);
    return prefix + QString::number(bits[0], 36) + QString::number(bits[1], 36);
}

} // namespace

#ifdef Q_OS_UNIX

namespace {

// Folder, owned by the effective user, with none of the group or other bits that 077 masks.
bool ownedPrivately(const struct stat& status)
{
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

// The folder at `path` itself (never what a link there points to), if it is one of ours: its
// mode is then closed to everybody else.
bool closeOwnFolder(const QByteArray& path)
{
    // O_NOFOLLOW fails on a symbolic link and O_DIRECTORY on anything but a folder. The owner
    // check and chmod then act on this descriptor, so the path cannot be swapped between them.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status { };
    bool ok = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
    // Changed only when group or other bits are set; 0700 also restores any owner bits that were
    // missing.
    if (ok && (status.st_mode & 077) != 0) {
        ok = ::fchmod(fd, 0700) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

QString currentUserTag()
{
    // The effective user id in decimal.
    return QString::number(::geteuid());
}

bool isPrivateFolder(const QString& path)
{
    struct stat status { };
    // lstat describes a link itself, so a link to a folder fails S_ISDIR.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && ownedPrivately(status);
}

bool isOwnFolder(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::geteuid();
}

bool ensurePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0) {
        return true; // the umask can only take bits away
    }
    // mkdir reports EEXIST for any existing entry, a link included. Only then is an existing
    // folder opened, checked and closed.
    return errno == EEXIST && closeOwnFolder(native);
}

QString makeFreshPrivateFolder(const QString& parent, const QString& prefix)
{
    QByteArray pattern = QFile::encodeName(QDir(parent).filePath(prefix + u"XXXXXX"_qs));
    // mkdtemp fills in the trailing XXXXXX in place and creates the folder with mode 0700. On
    // failure the result is empty.
    return ::mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
}

bool replaceFile(const QString& from, const QString& to)
{
    // rename replaces `to` in one step on the same file system and fails across file systems.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool openRegularFile(QFile& file, QString& error)
{
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status { };
    // fstat on the opened descriptor checks the very file opened, so a FIFO that was put there
    // after an earlier check is still refused.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        error = u"not a regular file"_qs;
        return false;
    }
    // Blocking mode is restored so that later reads wait for data as usual. QFile owns the
    // descriptor from here and closes it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = u"cannot open it"_qs;
        return false;
    }
    return true;
}

#else

// Elsewhere the temporary folder is the user's own already; links are still refused.
QString currentUserTag()
{
    // No tag on this platform, so names built from it carry none.
    return {};
}

bool isPrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    // Junctions are refused like links.
    return info.isDir() && !info.isSymLink() && !info.isJunction();
}

bool isOwnFolder(const QString& path)
{
    // Same test as isPrivateFolder: neither owner nor mode is checked on this platform.
    return isPrivateFolder(path);
}

bool ensurePrivateFolder(const QString& path)
{
    // mkdir fails when the path exists; an existing entry is then accepted only if it is a real
    // folder.
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || isPrivateFolder(path);
}

QString makeFreshPrivateFolder(const QString& parent, const QString& prefix)
{
    // Any mkdir failure, not only a clash, uses up one try.
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const QString path = QDir(parent).filePath(randomName(prefix));
        if (QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            return path;
        }
    }
    return {};
}

bool replaceFile(const QString& from, const QString& to)
{
    std::error_code failure;
    // The non-throwing overload reports failure through the error code.
    std::filesystem::rename(from.toStdWString(), to.toStdWString(), failure);
    return !failure;
}

bool openRegularFile(QFile& file, QString& error)
{
    // The type is checked by path before the open here.
    if (!isRegularFile(file.fileName())) {
        error = u"not a regular file"_qs;
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    return true;
}

#endif

bool createPrivateFile(QFile& file, const QString& folder, const QString& prefix, QString& error)
{
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        file.setFileName(QDir(folder).filePath(randomName(prefix)));
        // Exclusive creation fails on anything already there, a link included.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                QFile::ReadOwner | QFile::WriteOwner)) {
            return true;
        }
        error = file.errorString();
        // QFileInfo::exists follows links and is false for a dangling one, so isSymLink() is
        // checked too, which counts such a link as a clash.
        if (!QFileInfo(file.fileName()).isSymLink() && !QFileInfo::exists(file.fileName())) {
            return false; // not a name clash: another try would fail the same way
        }
    }
    // After nameAttempts clashes, `error` holds the last open error.
    return false;
}

bool isRegularFile(const QString& path)
{
    // isFile() follows links and is false for FIFOs, devices and folders.
    return QFileInfo(path).isFile();
}

} // namespace vexora::files
