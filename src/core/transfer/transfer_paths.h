#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace vexora {

// The folder "VexoraDesktop" that holds sealed files waiting for upload, video thumbnails and
// downloaded files, private to the user: in $XDG_RUNTIME_DIR when set, else in a folder of the
// user's own in the temporary directory. Created (closed to others) when missing. A folder there
// that is a link, not a folder, or another user's is never used: a fresh private folder with a
// random name in the temporary directory holds "VexoraDesktop" instead, for the rest of the
// process. Throws std::runtime_error when no private folder can be made.
[[nodiscard]] QString transferFolderPath();

// The private folder of one download inside the transfer folder, named by the checksum in
// lower-case hex, so that files of the same name never meet. Throws std::runtime_error.
[[nodiscard]] QString downloadFolderPath(const QByteArray& checksum);

// Deletes the transfer folder with everything in it (never what a link points to), then writes
// "Application data not exist" once it is gone. Logout's last step.
void removeTransferFolder();

// True when `mediaUrl` is one plain path segment: not empty, no "/", "\", "?", "#", "%", no
// control character, and not a dot segment ("." or containing "..").
[[nodiscard]] bool isObjectIdentifier(const QString& mediaUrl);

// The object server's base URL as built into the application, with the root path "/".
[[nodiscard]] QUrl defaultObjectServerUrl();
// `base` with its path set to "/" (what an object identifier is appended to).
[[nodiscard]] QUrl objectServerRoot(const QUrl& base);
// Where an object is downloaded from: the root URL followed directly by its identifier.
[[nodiscard]] QUrl objectDownloadUrl(const QUrl& base, const QString& mediaUrl);

// `text` without its invisible format characters (Unicode category Cf: direction overrides and
// isolates, zero-width characters, tags), which can make a name read as another ("abc\u202Efdp.exe"
// reads as "abcexe.pdf").
[[nodiscard]] QString withoutFormatCharacters(QStringView text);

// The name a downloaded file is stored under: the last component of the sender's name ("/", "\"
// and ":" separate), so that it always lands directly in the transfer folder, without format
// characters, with the characters Windows refuses in a name replaced by "_" and the trailing dots
// and blanks it drops taken off. A name with no usable last component ("", ".", "..", "a/") or a
// Windows device name in any spelling ("NUL", "con.txt", "COM¹", "CONIN$ .log") is replaced by
// the checksum in lower-case hex.
[[nodiscard]] QString downloadFileName(const QString& fileName, const QByteArray& checksum);

} // namespace vexora
