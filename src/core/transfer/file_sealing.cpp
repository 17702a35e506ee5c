#include "transfer/file_sealing.h"

#include "transfer/sealing_pipeline.h"
#include "transfer/sha256.h"
#include "util/log.h"
#include "util/private_files.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace vexora {

namespace {

// Fills `bytes` up to `size` unless the file ends first; returns how much was read.
qint64 readUpTo(QFile& file, char* bytes, qint64 size)
{
    qint64 filled = 0;
    while (filled < size) {
        const qint64 length = file.read(bytes + filled, size - filled);
        if (length < 0) {
            throw FileSealingError("cannot read the file: " + file.errorString().toStdString());
        }
        if (length == 0) {
            break;
        }
        filled += length;
    }
    return filled;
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
        qCInfo(lcTransfer).noquote() << u"File sealing failed: "_qs + QString::fromStdString(error.what());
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
    // Unbuffered: every read goes straight from the kernel into a slot of the pipeline.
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
    // This thread reads and digests slot N while the pipeline's thread seals and writes slot N-1:
    // the digest needs the plain bytes, so it must be done with a slot before it is sealed.
    SealingPipeline pipeline(keystream_, sealed, pieceThreshold, pipelineSlots);
    for (;;) {
        if (channel.isClosed()) {
            return Outcome::Stopped;
        }
        char* slot = pipeline.nextSlot();
        const qint64 length = readUpTo(source, slot, pipeline.slotBytes());
        if (length == 0) {
            break;
        }
        sha.update(slot, length);
        if (!reportChunks(channel, consumed, length, total)) {
            return Outcome::Stopped;
        }
        consumed += length;
        pipeline.submit(length);
        if (length < pipeline.slotBytes()) {
            break; // the end of the file: only the last piece may leave its slot part empty
        }
    }
    checksum = sha.finish();
    pipeline.finish();
    sealed.close();
    return Outcome::Sealed;
}

// One percentage for every chunk whose first byte lies in the `length` bytes just read after
// `consumed`, as if the file were read chunk by chunk. False once the channel has been closed.
bool FileEncoder::reportChunks(FileEncoderChannel& channel, qint64 consumed, qint64 length, qint64 total) const
{
    const qint64 firstChunk = (consumed + chunkSize_ - 1) / chunkSize_ * chunkSize_;
    for (qint64 before = firstChunk; before < consumed + length; before += chunkSize_) {
        if (channel.isClosed()) {
            return false;
        }
        channel.send(percentOf(before, total));
    }
    return true;
}

} // namespace vexora
