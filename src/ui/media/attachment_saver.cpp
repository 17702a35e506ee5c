/*
 * Copies a downloaded attachment to the place the user picked in the save dialog, running the copy
 * on the global thread pool. prepare stores the cached path, works out the start folder and the
 * offered file, and emits prepared; saveTo then copies from whatever path was last prepared. A
 * running count drives busy, and each copy's result returns to the UI thread through finish, which
 * sets the error text before it emits finished.
 */
#include "media/attachment_saver.h"

#include "util/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

namespace vexora {

namespace {

constexpr qint64 copyChunkBytes = 1024 * 1024;

std::optional<SaveFailure> failed(SaveFailure failure, const QString& why)
{
    qCInfo(lcUi).noquote() << u"Attachment not saved: "_qs + why;
    return failure;
}

// Copies in chunks so that a large file never sits in memory whole.
bool copyContent(QFile& source, QSaveFile& target)
{
    QByteArray chunk;
    while (!source.atEnd()) {
        chunk = source.read(copyChunkBytes);
        // An empty read before the end means the read failed; a short write means the target did
        // not take the whole chunk.
        if (chunk.isEmpty() || target.write(chunk) != chunk.size()) {
            return false;
        }
    }
    return source.error() == QFileDevice::NoError;
}

} // namespace

std::optional<SaveFailure> copyAttachment(const QString& cachedPath, const QString& targetPath)
{
    QFile source(cachedPath);
    // The source is checked first, so a missing download reports SourceMissing even when the
    // target path is also unusable.
    if (!QFileInfo(cachedPath).isFile() || !source.open(QIODevice::ReadOnly)) {
        return failed(SaveFailure::SourceMissing, u"the downloaded file is gone"_qs);
    }
    QSaveFile target(targetPath);
    if (targetPath.isEmpty() || !target.open(QIODevice::WriteOnly)) {
        return failed(SaveFailure::CannotCreate, target.errorString());
    }
    if (!copyContent(source, target)) {
        // The target's own error is reported when it has one, else the source's read error.
        const QString why = target.error() != QFileDevice::NoError ? target.errorString() : source.errorString();
        // Dropping the unfinished QSaveFile leaves any file already at the target as it was.
        target.cancelWriting();
        return failed(SaveFailure::CannotWrite, why);
    }
    if (!target.commit()) {
        return failed(SaveFailure::CannotWrite, target.errorString());
    }
    return std::nullopt;
}

QString attachmentSaveFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return saveStartFolder(downloads, QFileInfo(downloads).isDir(), QDir::homePath());
}

AttachmentSaver::AttachmentSaver(QObject* parent)
    : QObject(parent)
{
}

void AttachmentSaver::prepare(const QString& cachedPath, const QString& suggestedName)
{
    cachedPath_ = cachedPath;
    const QString folder = attachmentSaveFolder();
    startFolder_ = QUrl::fromLocalFile(folder);
    // Whoever asks, the offer stays one plain name inside the folder.
    suggestedFile_ = suggestedSaveUrl(folder, safeSaveName(suggestedName));
    emit prepared();
}

void AttachmentSaver::saveTo(const QUrl& target)
{
    // Only the first of overlapping copies raises busy, and only the last one to finish lowers it.
    if (++running_ == 1) {
        emit busyChanged();
    }
    // The copy goes on when the tile that asked for it goes; its result then has nobody to tell.
    QPointer<AttachmentSaver> self(this);
    // The cached path is captured by value, so a prepare during the copy cannot change which file
    // is copied.
    QThreadPool::globalInstance()->start([self, source = cachedPath_, path = target.toLocalFile()] {
        const std::optional<SaveFailure> failure = copyAttachment(source, path);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, failure] {
            if (self) {
                self->finish(failure);
            }
        });
    });
}

void AttachmentSaver::finish(std::optional<SaveFailure> failure)
{
    // errorText is set before finished is emitted, because finished is its notify signal.
    errorText_ = failure ? saveFailureText(*failure) : QString();
    if (--running_ == 0) {
        emit busyChanged();
    }
    emit finished(!failure);
}

} // namespace vexora
