#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace vexora {

// The folder "VexoraDesktop" directly under the user's temporary directory: sealed files waiting
// for upload, video thumbnails and downloaded files. Created (one level) when missing; throws
// std::runtime_error when it cannot be.
[[nodiscard]] QString transferFolderPath();

// The object server's base URL as built into the application, with the root path "/".
[[nodiscard]] QUrl defaultObjectServerUrl();
// `base` with its path set to "/" (what an object identifier is appended to).
[[nodiscard]] QUrl objectServerRoot(const QUrl& base);
// Where an object is downloaded from: the root URL followed directly by its identifier.
[[nodiscard]] QUrl objectDownloadUrl(const QUrl& base, const QString& mediaUrl);

// The name a downloaded file is stored under: the last component of the sender's name (either
// separator), so that it always lands directly in the transfer folder. A name with no usable
// last component ("", ".", "..", "a/") is replaced by the checksum in lower-case hex.
[[nodiscard]] QString downloadFileName(const QString& fileName, const QByteArray& checksum);

} // namespace vexora
