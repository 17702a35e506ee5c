/*
 * Backs the three ways a file reaches the upload dialog: the picker, a drop, and a paste. It
 * decides which kinds can be picked and how the picker is titled and filtered. It checks size and
 * file count before anything opens, and chooses the kind of a file that comes from outside. It
 * also sorts clipboard contents and builds the caption and preview that a sent file message
 * carries. sendFileMessage is the last step, once an upload entry exists.
 */
#include "media/pick_file.h"

#include "rules/file_kinds.h"
#include "transfer/thumbnails.h"
#include "transfer/upload_register_entry.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <algorithm>

namespace vexora {

bool isPickableKind(int kind)
{
    // Any other kind, such as 2 or 3, makes pick() return without opening anything.
    return kind == PhotoKind || kind == VideoKind || kind == OtherFileKind;
}

QString pickerTitle(int kind)
{
    switch (kind) {
    case PhotoKind:
        return u"Upload photo"_qs;
    case VideoKind:
        return u"Upload video"_qs;
    case OtherFileKind:
        return u"Upload media"_qs;
    default:
        return {};
    }
}

QStringList pickerFilters(int kind)
{
    switch (kind) {
    case PhotoKind:
        return { u"Images (*.jpg *.jpeg *.png *.gif *.bmp *.webp *.heic)"_qs };
    case VideoKind:
        return { u"Videos (*.mp4 *.3gp *.mpeg *.mpg *.webm *.mp2 *.mpv *.mpe *.m4v *.m4p *.avi *.mov *.mkv)"_qs };
    case OtherFileKind:
        return { u"All files (*)"_qs };
    default:
        return {};
    }
}

bool isWithinUploadLimit(qint64 bytes)
{
    // The bound is inclusive: exactly 150 * 1024 * 1024 = 157286400 bytes passes, and one byte
    // more is refused.
    return bytes <= maximumUploadSize;
}

QString uploadLimitText()
{
    return u"Maximum file size supported is %1 MB"_qs.arg(maximumUploadMebibytes);
}

int kindOfOutsideFile(const QString& path)
{
    // The image reader judges by content, so a PNG named "clip.mp4" goes as a photo. Only a file
    // no reader recognises falls back to its name.
    if (!QImageReader::imageFormat(path).isEmpty()) {
        return PhotoKind;
    }
    return getFileTypeFromFileName(path) == VideoKind ? VideoKind : OtherFileKind;
}

std::optional<QString> refusalOfOutsideFiles(const QStringList& paths)
{
    // Two files, or none, are refused before any file is looked at. A non-local URL arrives as an
    // empty path and fails the isFile check below.
    if (paths.size() != 1) {
        return u"Only one file can be sent at a time"_qs;
    }
    const QFileInfo info(paths.first());
    if (info.isDir()) {
        return u"A folder cannot be sent"_qs;
    }
    if (!info.isFile() || !info.isReadable()) {
        return u"The file cannot be read"_qs;
    }
    return std::nullopt;
}

PastedContent pastedContent(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    // Files win over text and image even when the clipboard carries all of them.
    if (std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); })) {
        return PastedContent::Files;
    }
    if (data.hasText() || data.hasHtml()) {
        return PastedContent::Text;
    }
    return data.hasImage() ? PastedContent::Image : PastedContent::Nothing;
}

std::optional<QString> captionToSend(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    // A caption of only spaces gives no caption rather than an empty one.
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

std::optional<QByteArray> thumbnailFor(int kind, const QString& path, TransferSession session)
{
    if (kind == PhotoKind) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        // The whole file is read into memory before getThumbnail sees it.
        return getThumbnail(file.readAll());
    }
    if (kind == VideoKind) {
        return getThumbnailVideo(path, session);
    }
    return std::nullopt;
}

void sendFileMessage(Conversation& conversation, const UploadRegisterEntry& entry, const QString& caption,
    const std::optional<QByteArray>& thumbnail)
{
    conversation.sendFileMessage(entry.toFileData(captionToSend(caption), thumbnail));
    // Clears the reply so the next message typed is not a reply to the same one.
    conversation.setReplyMessage(nullptr);
}

} // namespace vexora
