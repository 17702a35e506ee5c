#include "transfer/file_sealing.h"

#include "transfer/sha256.h"
#include "util/private_files.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace vexora {

namespace {

void writeAll(QFile& file, const char* bytes, qint64 length)
{
    if (file.write(bytes, length) != length) {
        throw FileSealingError("cannot write the sealed file: " + file.errorString().toStdString());
    }
}

double percentOf(qint64 part, qint64 total)
{
    return total > 0 ? static_cast<double>(part) / static_cast<double>(total) * 100.0 : 0.0;
}

} // namespace

FileEncoder::FileEncoder(QString source, QString sealedPath, QByteArray key, QByteArray nonce, qint64 chunkSize)
    : source_(std::move(source))
    , sealedPath_(std::move(sealedPath))
    , key_(std::move(key))
    , nonce_(std::move(nonce))
    , chunkSize_(chunkSize > 0 ? chunkSize : defaultChunkSize)
    , keystream_(key_, nonce_)
{
}

// The run writes a file of its own and moves it to `sealedPath` only once it is complete: a run
// that is stopped or fails removes just that file, never the sealed file of a newer run.
void FileEncoder::encryptFile(FileEncoderChannel& channel)
{
    channel.send(FileEncoderStarted {});
    QFile sealed;
    try {
        QByteArray checksum;
        if (seal(channel, sealed, checksum) == Outcome::Stopped || channel.isClosed()) {
            sealed.remove();
            return;
        }
        if (!files::replaceFile(sealed.fileName(), sealedPath_)) {
            throw FileSealingError("cannot put the sealed file in place");
        }
        channel.send(FileEncoderResult { sealedPath_, checksum });
    } catch (const std::exception& error) {
        qInfo().noquote() << u"File sealing failed: "_qs + QString::fromStdString(error.what());
        if (!sealed.fileName().isEmpty()) {
            sealed.remove();
        }
        channel.send(FileEncoderFailed {});
    }
}

FileEncoder::Outcome FileEncoder::seal(FileEncoderChannel& channel, QFile& sealed, QByteArray& checksum)
{
    keystream_ = FileKeystream(key_, nonce_);
    Sha256 sha;
    // Unbuffered: every chunk goes straight between the kernel and our one buffer.
    QFile source(source_);
    QString error;
    if (!files::openRegularFile(source, error)) {
        throw FileSealingError("cannot open the file: " + error.toStdString());
    }
    const QFileInfo target(sealedPath_);
    if (!files::createPrivateFile(sealed, target.absolutePath(), u"."_qs + target.fileName() + u"."_qs, error)) {
        throw FileSealingError("cannot create the sealed file: " + error.toStdString());
    }
    const qint64 total = source.size();
    qint64 consumed = 0;
    // Each chunk is read straight behind the pending bytes and sealed where it lies. Pending bytes
    // stay below the threshold before a chunk joins them, so this is all the room a run needs.
    QByteArray buffer(pieceThreshold + chunkSize_, Qt::Uninitialized);
    qint64 pending = 0;
    for (;;) {
        if (channel.isClosed()) {
            return Outcome::Stopped;
        }
        const qint64 length = source.read(buffer.data() + pending, chunkSize_);
        if (length < 0) {
            throw FileSealingError("cannot read the file: " + source.errorString().toStdString());
        }
        if (length == 0) {
            break;
        }
        sha.update(buffer.constData() + pending, length);
        channel.send(percentOf(consumed, total));
        pending += length;
        if (pending >= pieceThreshold) {
            const qint64 piece = keystream_.encipherInPlace(buffer.data(), pending, false);
            writeAll(sealed, buffer.constData(), piece);
            pending -= piece;
            std::memmove(buffer.data(), buffer.constData() + piece, static_cast<size_t>(pending));
        }
        consumed += length;
    }
    checksum = sha.finish();
    if (pending > 0) {
        writeAll(sealed, buffer.constData(), keystream_.encipherInPlace(buffer.data(), pending, true));
    }
    sealed.close();
    return Outcome::Sealed;
}

} // namespace vexora
