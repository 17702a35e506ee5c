#pragma once

#include "model/message.h"
#include "transfer/custom_tus_client.h"
#include "transfer/file_encoder_worker.h"

#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

namespace vexora {

// toFileData on an entry that has not finished uploading.
class UploadStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One attachment being sent: seals the picked file on a worker, then uploads the sealed file to
// the object server, and turns the finished upload into the descriptor sent to the phone. Its
// events are the signals below; nobody listening means they go nowhere. Events are delivered
// after the step that caused them has finished, so a listener may delete the entry.
class UploadRegisterEntry final : public QObject {
    Q_OBJECT

public:
    enum State : int {
        Picked = 0,
        Sealing = 1,
        Sealed = 2,
        Uploading = 3,
        Uploaded = 4,
        SealingFailed = -1,
        // The upload ended without the server holding the file (status, offset, connection, TLS).
        UploadFailed = -2,
    };

    // A fresh key, nonce and sealed-file name for the picked file at `file`.
    UploadRegisterEntry(QString file, int fileType, qint64 totalSize, QObject* parent = nullptr);
    ~UploadRegisterEntry() override;

    // 1 while any of the event signals has a receiver, else 0.
    [[nodiscard]] qint64 listenerCount() const;

    // Seals the file into the transfer folder; only from Picked. A file that is not a regular
    // one (a FIFO, a device, a folder) is refused before sealing starts: SealingFailed, failed().
    void startEncoding();
    // Uploads the sealed file with the pairing's TLS material (after sealingFinished, or again
    // after a failed or paused upload).
    void upload();
    // Stops the sealing worker and pauses the upload, whichever exist; the sealed file stays.
    void abort();
    // Logout: aborts every entry that still exists and forgets its key and nonce (overwritten).
    static void abortAll();
    // The descriptor of the uploaded file; throws UploadStateError unless the state is Uploaded
    // and the key is still known.
    [[nodiscard]] FileData toFileData(
        const std::optional<QString>& caption, const std::optional<QByteArray>& thumbnail) const;

    // --- Fields ---
    QString mediaUrl;
    QString fileName;
    QByteArray checksum;
    QByteArray key;
    QByteArray nonce;
    qint64 totalSize = 0;
    qint64 fileType = 0;
    qint64 state = Picked;
    QString workerName;
    QString sealedName;
    double encodingProgress = 0;
    double uploadProgress = 0;
    QString file;
    QString sealedPath;

    // Where and in what chunks to upload; the built-in server and 10 MiB unless a test says else.
    QUrl objectServerUrl;
    qint64 chunkSize = CustomTusClient::defaultChunkSize;

    [[nodiscard]] CustomTusClient* tusClient() const { return tusClient_.get(); }

signals:
    void sealingStarted(); // event 0
    void progressChanged(double percent); // of sealing in state 1, of uploading in state 3
    void sealingFinished(); // event 1
    void failed(); // event 2: sealing failed, or the upload failed
    void uploadFinished(); // event 3

private:
    void onSealingStarted();
    void onSealingProgress(double percent);
    void onSealed(const FileEncoderResult& result);
    void onSealingFailed();
    void onUploadProgress(double percent);
    void onUploadCompleted();
    void onUploadFailed();

    FileEncoderWorker worker_;
    std::unique_ptr<CustomTusClient> tusClient_;
};

} // namespace vexora
