#pragma once

#include <QFile>
#include <QString>

// Files and folders that only the current user can reach, made safely in places others can
// write to (a shared temporary folder): nothing here follows a link planted at the path, takes
// over a folder of another user, or waits on a FIFO. The one place with platform calls.
namespace vexora::files {

// A short tag of the current user for names in shared folders (the user id where there is one).
[[nodiscard]] QString currentUserTag();

// True when `path` is a folder itself (not a link to one), owned by the current user and closed
// to everybody else.
[[nodiscard]] bool isPrivateFolder(const QString& path);

// True when `path` is a folder itself (not a link to one) owned by the current user, whatever
// its mode: one of ours to remove.
[[nodiscard]] bool isOwnFolder(const QString& path);

// Makes `path` (one level) a private folder: creates it closed to others when missing, and
// closes an existing folder of the current user. False when it is anything else (a link, a
// file, a folder of another user) or cannot be made.
[[nodiscard]] bool ensurePrivateFolder(const QString& path);

// A new private folder with a random name starting with `prefix` in `parent`; empty on failure.
[[nodiscard]] QString makeFreshPrivateFolder(const QString& parent, const QString& prefix);

// Creates a new file with a random name starting with `prefix` in `folder`, open for writing and
// readable only by the current user; never opens an existing file or follows a link. False (with
// `error` set) when none could be made.
[[nodiscard]] bool createPrivateFile(QFile& file, const QString& folder, const QString& prefix, QString& error);

// Moves `from` over `to`, replacing whatever `to` is (a link there is replaced, not followed).
[[nodiscard]] bool replaceFile(const QString& from, const QString& to);

// True when `path` names a regular file (following links); a FIFO, a device or a folder is not.
[[nodiscard]] bool isRegularFile(const QString& path);

// Opens `file` (its name set) for unbuffered reading when it is a regular file. A FIFO or device
// is refused without waiting for a writer, also when it replaced the file since a check.
[[nodiscard]] bool openRegularFile(QFile& file, QString& error);

} // namespace vexora::files
