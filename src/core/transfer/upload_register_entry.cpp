/*
 * Carries one attachment from picked file to uploaded object. The constructor draws a fresh random
 * key and nonce and adds the entry to a process-wide list. startEncoding hands the file, key and
 * nonce to a sealing worker, whose signals move the state from Picked through Sealing to Sealed or
 * SealingFailed. upload then sends the sealed file through a tus client, moving it to Uploading
 * and then Uploaded or UploadFailed. Each state change is announced through emitLater, and
 * abortAll walks the list at logout to stop work and wipe keys.
 */
#include "transfer/upload_register_entry.h"

#include "session/master_controller.h"
#include "transfer/transfer_paths.h"
#include "util/emit_later.h"
#include "util/ids.h"
#include "util/log.h"
#include "util/private_files.h"
#include "util/secrets.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>

#include <sodium.h>

#include <string>
#include <vector>

namespace vexora {

namespace {

QByteArray secureRandom(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    randombytes_buf(bytes.data(), static_cast<size_t>(size));
    return bytes;
}

// The picked name: after the last separator of either kind.
QString pickedFileName(const QString& path)
{
    // With no separator both indexes are -1, so mid(0) gives the whole path; for "C:\a/b.txt" the
    // '/' at 4 wins and "b.txt" is returned.
    const qsizetype separator = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(separator + 1);
}

// Every entry alive, so that logout reaches the ones a dialog still holds.
std::vector<UploadRegisterEntry*>& liveEntries()
{
    // A raw, non-owning list: entries add themselves on construction and erase themselves in the
    // destructor.
    static std::vector<UploadRegisterEntry*> entries;
    return entries;
}

} // namespace

UploadRegisterEntry::UploadRegisterEntry(QString pickedFile, int kind, qint64 size, QObject* parent)
    : QObject(parent)
    , fileName(pickedFileName(pickedFile))
    , key(secureRandom(FileKeystream::keyBytes))
    , nonce(secureRandom(FileKeystream::nonceBytes))
    , totalSize(size)
    , fileType(kind)
    , workerName(generateRandomString())
    , sealedName(workerName)
    , file(std::move(pickedFile))
    , objectServerUrl(defaultObjectServerUrl())
{
    // The worker's signals are the only way sealing results reach the entry's state and signals.
    connect(&worker_, &FileEncoderWorker::started, this, &UploadRegisterEntry::onSealingStarted);
    connect(&worker_, &FileEncoderWorker::progressed, this, &UploadRegisterEntry::onSealingProgress);
    connect(&worker_, &FileEncoderWorker::sealed, this, &UploadRegisterEntry::onSealed);
    connect(&worker_, &FileEncoderWorker::failed, this, &UploadRegisterEntry::onSealingFailed);
    liveEntries().push_back(this);
}

UploadRegisterEntry::~UploadRegisterEntry()
{
    // Erased before aborting, so that abortAll no longer reaches an entry being destroyed.
    std::erase(liveEntries(), this);
    abort();
}

void UploadRegisterEntry::abortAll()
{
    using namespace std::chrono_literals;
    // Iterates over a copy, so changes to the list during the loop do not disturb the iteration.
    for (UploadRegisterEntry* entry : std::vector(liveEntries())) {
        entry->abort();
        // The folder goes next: a run must have left it first (a chunk's time, normally).
        if (!entry->worker_.stopAndWait(2s)) {
            qCInfo(lcTransfer).noquote() << u"A sealing run did not stop in time"_qs;
        }
        // Wiped only after the stop attempt has returned.
        secrets::wipe(entry->key);
        secrets::wipe(entry->nonce);
    }
}

qint64 UploadRegisterEntry::listenerCount() const
{
    // The result is 0 or 1, not a receiver count: a connection to any one of the five event
    // signals gives 1.
    const bool listened = isSignalConnected(QMetaMethod::fromSignal(&UploadRegisterEntry::sealingStarted))
        || isSignalConnected(QMetaMethod::fromSignal(&UploadRegisterEntry::progressChanged))
        || isSignalConnected(QMetaMethod::fromSignal(&UploadRegisterEntry::sealingFinished))
        || isSignalConnected(QMetaMethod::fromSignal(&UploadRegisterEntry::failed))
        || isSignalConnected(QMetaMethod::fromSignal(&UploadRegisterEntry::uploadFinished));
    return listened ? 1 : 0;
}

void UploadRegisterEntry::startEncoding()
{
    if (state != Picked) {
        qCInfo(lcTransfer).noquote() << u"Sealing not started: the upload is in state "_qs + QString::number(state);
        return;
    }
    // A FIFO, a device or a folder has no end to seal, or would block the reading worker.
    if (!files::isRegularFile(file)) {
        qCInfo(lcTransfer).noquote() << u"Sealing refused: "_qs + fileName + u" is not a regular file"_qs;
        onSealingFailed();
        return;
    }
    // Sealing is set before the folder lookup, and a throw from transferFolderPath still ends in
    // SealingFailed.
    state = Sealing;
    try {
        sealedPath = QDir(transferFolderPath()).filePath(sealedName);
    } catch (const std::exception& error) {
        qCInfo(lcTransfer).noquote() << u"Sealing failed: "_qs + QString::fromStdString(error.what());
        onSealingFailed();
        return;
    }
    worker_.start(FileEncoder(file, sealedPath, key, nonce));
}

void UploadRegisterEntry::upload()
{
    // Uploading is accepted so that a paused upload can be started again; each call replaces
    // tusClient_ and drops the previous client.
    if (state != Sealed && state != UploadFailed && state != Uploading) {
        qCInfo(lcTransfer).noquote() << u"Upload not started: the upload is in state "_qs + QString::number(state);
        return;
    }
    auto& controller = MasterController::instance();
    tusClient_ = std::make_unique<CustomTusClient>(sealedPath, objectServerUrl,
        controller.tlsInfo.value_or(VXTLSInfo {}), sealedName, controller.scheduler(), chunkSize);
    connect(tusClient_.get(), &CustomTusClient::progressed, this, &UploadRegisterEntry::onUploadProgress);
    connect(tusClient_.get(), &CustomTusClient::completed, this, &UploadRegisterEntry::onUploadCompleted);
    connect(tusClient_.get(), &CustomTusClient::failed, this, &UploadRegisterEntry::onUploadFailed);
    state = Uploading;
    uploadProgress = 0;
    // progressChanged carried sealing percentages until now; listeners see it reset to 0 as the
    // upload begins.
    emitLater(this, [this] { emit progressChanged(0.0); });
    tusClient_->upload();
}

void UploadRegisterEntry::abort()
{
    worker_.stop();
    if (tusClient_) {
        tusClient_->pause();
    }
}

FileData UploadRegisterEntry::toFileData(
    const std::optional<QString>& caption, const std::optional<QByteArray>& thumbnail) const
{
    if (state != Uploaded) {
        throw UploadStateError("UploadRegisterEntry is in invalid state " + std::to_string(state));
    }
    if (key.isEmpty()) {
        throw UploadStateError("the upload's key was forgotten at logout");
    }
    return FileData::from_values(
        mediaUrl, fileName, totalSize, static_cast<int>(fileType), checksum, key, nonce, caption, thumbnail);
}

// Events go out after the step that raised them, so that a listener may delete the entry.
void UploadRegisterEntry::onSealingStarted()
{
    state = Sealing;
    encodingProgress = 0;
    emitLater(this, [this] { emit sealingStarted(); });
}

void UploadRegisterEntry::onSealingProgress(double percent)
{
    encodingProgress = percent;
    emitLater(this, [this, percent] { emit progressChanged(percent); });
}

void UploadRegisterEntry::onSealed(const FileEncoderResult& result)
{
    state = Sealed;
    encodingProgress = 100;
    sealedPath = result.sealedPath;
    checksum = result.checksum;
    emitLater(this, [this] { emit sealingFinished(); });
}

void UploadRegisterEntry::onSealingFailed()
{
    state = SealingFailed;
    encodingProgress = 0;
    emitLater(this, [this] { emit failed(); });
}

void UploadRegisterEntry::onUploadProgress(double percent)
{
    uploadProgress = percent;
    emitLater(this, [this, percent] { emit progressChanged(percent); });
}

void UploadRegisterEntry::onUploadCompleted()
{
    // mediaUrl keeps only what lastPathSegment takes from the upload URL, and that is what
    // toFileData sends.
    mediaUrl = CustomTusClient::lastPathSegment(tusClient_->uploadUrl());
    state = Uploaded;
    uploadProgress = 100;
    // The sealed copy is deleted only on success; a failed upload keeps it so that upload() can
    // retry from it.
    QFile::remove(sealedPath);
    emitLater(this, [this] { emit uploadFinished(); });
}

void UploadRegisterEntry::onUploadFailed()
{
    // uploadProgress keeps its last value; only the state and the failed() event change.
    state = UploadFailed;
    emitLater(this, [this] { emit failed(); });
}

} // namespace vexora
