#include "transfer/file_sealing.h"

#include <QDebug>
#include <QFile>

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace vexora {

namespace {

class Sha256 {
public:
    Sha256()
        : ctx_(EVP_MD_CTX_new())
    {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) {
            throw FileSealingError("SHA-256 is not available");
        }
    }

    void update(const char* data, qint64 length)
    {
        if (EVP_DigestUpdate(ctx_.get(), data, static_cast<size_t>(length)) != 1) {
            throw FileSealingError("SHA-256 update failed");
        }
    }

    QByteArray finish()
    {
        QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(ctx_.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) != 1) {
            throw FileSealingError("SHA-256 final failed");
        }
        digest.truncate(length);
        return digest;
    }

private:
    struct Free {
        void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx_;
};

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

void FileEncoder::encryptFile(FileEncoderChannel& channel)
{
    channel.send(FileEncoderStarted {});
    try {
        QByteArray checksum;
        if (seal(channel, checksum) == Outcome::Sealed) {
            channel.send(FileEncoderResult { sealedPath_, checksum });
        } else {
            QFile::remove(sealedPath_);
        }
    } catch (const std::exception& error) {
        qInfo().noquote() << u"File sealing failed: "_qs + QString::fromStdString(error.what());
        QFile::remove(sealedPath_);
        channel.send(FileEncoderFailed {});
    }
}

FileEncoder::Outcome FileEncoder::seal(FileEncoderChannel& channel, QByteArray& checksum)
{
    keystream_ = FileKeystream(key_, nonce_);
    Sha256 sha;
    // Unbuffered: every chunk goes straight between the kernel and our one buffer.
    QFile source(source_);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw FileSealingError("cannot open the file: " + source.errorString().toStdString());
    }
    QFile sealed(sealedPath_);
    if (!sealed.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        throw FileSealingError("cannot create the sealed file: " + sealed.errorString().toStdString());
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
    return Outcome::Sealed;
}

} // namespace vexora
