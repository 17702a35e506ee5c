#pragma once

#include "transfer/file_keystream.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <variant>

namespace vexora {

// What a finished sealing run hands back: the sealed file and the SHA-256 of the plain file.
struct FileEncoderResult {
    QString sealedPath;
    QByteArray checksum;
};

// The messages of one sealing run, in order: started, one percentage per chunk read (0 first,
// always below 100), then either the result or failed.
struct FileEncoderStarted { };
struct FileEncoderFailed { };
using FileEncoderMessage = std::variant<FileEncoderStarted, double, FileEncoderResult, FileEncoderFailed>;

// The one-way channel of a sealing run back to whoever started it.
class FileEncoderChannel {
public:
    virtual ~FileEncoderChannel() = default;
    virtual void send(FileEncoderMessage message) = 0;
    // True once the receiver has stopped the run: the run then ends without a further message.
    [[nodiscard]] virtual bool isClosed() const = 0;
};

// One sealing job: seals a plain file into a new file in a single streaming pass that reads,
// digests (SHA-256), seals and writes, holding no more than the few slots of its pipeline in
// memory. The file is read in slots of several chunks; progress is still reported per chunk.
// A plain value: the worker runs on its own copy.
class FileEncoder {
public:
    // A piece is sealed and written once this many plain bytes are pending: the size of a slot
    // of the sealing pipeline. Eight slots keep the reader and the writer apart at 512 KiB.
    static constexpr qint64 pieceThreshold = 65'536;
    static constexpr int pipelineSlots = 8;
    static constexpr qint64 defaultChunkSize = 65'536;

    // Throws FileSealingError for a key or nonce of the wrong size.
    FileEncoder(
        QString source, QString sealedPath, QByteArray key, QByteArray nonce, qint64 chunkSize = defaultChunkSize);

    // Seals `source` into `sealedPath` and reports through the channel. The sealed bytes go to a
    // new file of the run's own (readable only by the user), which replaces `sealedPath` once
    // complete. Any failure (the source is not a regular file or cannot be read, the sealed file
    // cannot be made or written) removes the run's file and sends failed; a closed channel ends
    // the run the same way but silently.
    void encryptFile(FileEncoderChannel& channel);

    [[nodiscard]] const QString& source() const { return source_; }
    [[nodiscard]] const QString& sealedPath() const { return sealedPath_; }
    [[nodiscard]] qint64 blockCounter() const { return keystream_.blockCounter(); }

private:
    enum class Outcome { Sealed, Stopped };

    Outcome seal(FileEncoderChannel& channel, QFile& sealed, QByteArray& checksum);
    bool reportChunks(FileEncoderChannel& channel, qint64 consumed, qint64 length, qint64 total) const;

    QString source_;
    QString sealedPath_;
    QByteArray key_;
    QByteArray nonce_;
    qint64 chunkSize_;
    FileKeystream keystream_;
};

} // namespace vexora
