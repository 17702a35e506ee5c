#pragma once

#include "model/conversation.h"
#include "model/message.h"
#include "transfer/transfer_paths.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <QStringList>

#include <optional>

namespace vexora {

class UploadRegisterEntry;

// The biggest file that may be sent: 150 MiB (the user is told "MB").
inline constexpr qint64 maximumUploadMebibytes = 150;
inline constexpr qint64 maximumUploadSize = maximumUploadMebibytes * 1024 * 1024;

// What the user is told when a picked file is bigger than that.
[[nodiscard]] QString uploadLimitText();

// The picker of a kind: its title, its name filters, and whether the kind can be picked at all
// (0 photo, 1 video, 4 document; any other kind does nothing).
[[nodiscard]] bool isPickableKind(int kind);
[[nodiscard]] QString pickerTitle(int kind);
[[nodiscard]] QStringList pickerFilters(int kind);

[[nodiscard]] bool isWithinUploadLimit(qint64 bytes);

// The kind a file dropped or pasted from outside is sent as: an image is a photo, a video
// extension a video, anything else a document.
[[nodiscard]] int kindOfOutsideFile(const QString& path);

// Why a drop or paste of these local paths cannot be sent (one line), or nothing when it can:
// exactly one readable regular file is wanted.
[[nodiscard]] std::optional<QString> refusalOfOutsideFiles(const QStringList& paths);

// What Ctrl+V in the composer takes from the clipboard: copied files open the upload dialog; any
// text is pasted as text, also when an image comes with it (spreadsheet cells, a word
// processor's selection); an image alone is sent as a photo.
enum class PastedContent { Files, Text, Image, Nothing };
[[nodiscard]] PastedContent pastedContent(const QMimeData& data);

// A caption as the message carries it: trimmed, and none when nothing is left.
[[nodiscard]] std::optional<QString> captionToSend(const QString& typed);

// The preview a sent message carries: a photo's small picture, a video's frame, none for
// documents. Reads and decodes the file: call it off the UI thread, with the session taken when
// the job was made (a video's frame file is not written once it has ended).
[[nodiscard]] std::optional<QByteArray> thumbnailFor(int kind, const QString& path, TransferSession session);

// The last step of sending a picked file: the uploaded entry becomes a file message of the
// conversation, the reply ends and the composer gets the focus back.
void sendFileMessage(Conversation& conversation, const UploadRegisterEntry& entry, const QString& caption,
    const std::optional<QByteArray>& thumbnail);

} // namespace vexora
