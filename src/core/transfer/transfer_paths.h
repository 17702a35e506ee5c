#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <stdexcept>

namespace vexora {

// A job that writes into the transfer folder belongs to the session it was made in: logout ends
// that session (and a new one begins), and whatever a job of an ended session asks for is refused
// before a folder or file is made, so that nothing of it reaches the disk after logout.
using TransferSession = quint64;
[[nodiscard]] TransferSession currentTransferSession();

// A job of an ended session asked for the transfer folder.
class TransferSessionEnded : public std::runtime_error {
public:
    TransferSessionEnded();
};

// The folder "VexoraDesktop" that holds sealed files waiting for upload, video thumbnails and
// downloaded files: in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), on disk rather
// than in the small memory-backed runtime folder, created closed to others (0700) when missing. A
// link, a non-folder or another user's folder there is never used: a fresh private folder with a
// random name beside it takes its place for the rest of the process. Throws std::runtime_error
// when no private folder can be made, TransferSessionEnded for a job of an ended session.
[[nodiscard]] QString transferFolderPath(TransferSession session = currentTransferSession());

// The private folder of one download inside the transfer folder, named by the checksum in
// lower-case hex, so that files of the same name never meet. Throws as transferFolderPath does.
[[nodiscard]] QString downloadFolderPath(
    const QByteArray& checksum, TransferSession session = currentTransferSession());

// Writes `bytes` as the new file `name` (readable by the user alone) in the transfer folder and
// returns its path. Done while logout cannot remove the folder, so a job that ends just as the
// session does leaves either nothing or a file that logout then removes. Throws as
// transferFolderPath does, and std::runtime_error when the file cannot be written (nothing left).
[[nodiscard]] QString placeTransferFile(TransferSession session, const QString& name, const QByteArray& bytes);

// Ends the session and deletes the transfer folder with everything in it (never what a link
// points to), then writes "Application data not exist" once it is gone. Logout's last step.
void removeTransferFolder();

// At start, once this process is the only one of the user: deletes what an earlier run that
// ended without logout (a crash, a power cut) left in the transfer folder.
void removeTransferFolderLeftovers();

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
