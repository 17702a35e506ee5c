/*
 * Keeps one DownloadRegisterEntry per file checksum and drives its download through a
 * DownloadWorker. An entry's isDownloading, isReady and progress are set both by its own calls
 * (startDownload, stopDownload, forget) and by the worker's signals, which the constructor wires
 * to the on* slots. The register finds entries by a linear search on checksum and creates missing
 * ones with its current object server URL. On logout it makes every entry wipe its key and nonce
 * while keeping the entry itself.
 */
#include "transfer/download_register.h"

#include "model/message.h"
#include "session/master_controller.h"
#include "transfer/transfer_paths.h"
#include "util/emit_later.h"
#include "util/log.h"
#include "util/secrets.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>

#include <stdexcept>
#include <string>

namespace vexora {

DownloadRegisterEntry::DownloadRegisterEntry(QString mediaUrlValue, QString fileNameValue, QByteArray checksumValue,
    QByteArray keyValue, QByteArray nonceValue, QUrl objectServerUrl, QObject* parent)
    : QObject(parent)
    , mediaUrl(std::move(mediaUrlValue))
    , fileName(std::move(fileNameValue))
    , checksum(std::move(checksumValue))
    , key(std::move(keyValue))
    , nonce(std::move(nonceValue))
    , workerName(QString::fromLatin1(checksum.toHex()))
    , objectServerUrl_(std::move(objectServerUrl))
{
    // These worker signals are the only way the entry learns that a run started, progressed,
    // finished or failed.
    connect(&worker_, &DownloadWorker::started, this, &DownloadRegisterEntry::onStarted);
    connect(&worker_, &DownloadWorker::progressed, this, &DownloadRegisterEntry::onProgress);
    connect(&worker_, &DownloadWorker::ready, this, &DownloadRegisterEntry::onReady);
    connect(&worker_, &DownloadWorker::failed, this, &DownloadRegisterEntry::onFailed);
}

DownloadRegisterEntry::~DownloadRegisterEntry()
{
    worker_.stop();
}

qint64 DownloadRegisterEntry::listenerCount() const
{
    const bool listened = isSignalConnected(QMetaMethod::fromSignal(&DownloadRegisterEntry::downloadRequested))
        || isSignalConnected(QMetaMethod::fromSignal(&DownloadRegisterEntry::started))
        || isSignalConnected(QMetaMethod::fromSignal(&DownloadRegisterEntry::progressChanged))
        || isSignalConnected(QMetaMethod::fromSignal(&DownloadRegisterEntry::ready))
        || isSignalConnected(QMetaMethod::fromSignal(&DownloadRegisterEntry::error));
    // This reports only whether anyone listens, not how many: three listening tiles still give 1.
    return listened ? 1 : 0;
}

bool DownloadRegisterEntry::forgetMissingFile()
{
    // Only a ready entry whose file no longer exists is reset; downloading and idle entries are
    // left untouched.
    if (!isReady || QFileInfo::exists(filePath)) {
        return false;
    }
    becomeIdle();
    filePath.clear();
    return true;
}

void DownloadRegisterEntry::startDownload()
{
    // This runs first so that a deleted file is downloaded again instead of being reported ready.
    forgetMissingFile();
    if (isReady) {
        emitLater(this, [this] { emit ready(); });
        return;
    }
    if (isDownloading) {
        // The progress is captured now, so a later change does not alter the repeated value.
        emitLater(this, [this, percent = progress] { emit progressChanged(percent); });
        return;
    }
    // The state is set before the deferred downloadRequested fires, so its receivers already see a
    // download under way.
    isDownloading = true;
    progress = 0;
    isReady = false;
    notEnoughSpace = false;
    emitLater(this, [this] { emit downloadRequested(); });
    // Every refusal in startWorker throws, and the catch turns it into idle plus a deferred error.
    try {
        startWorker();
    } catch (const std::exception& failure) {
        qCInfo(lcTransfer).noquote() << u"Download failed: "_qs + QString::fromStdString(failure.what());
        becomeIdle();
        emitLater(this, [this] { emit error(); });
    }
}

void DownloadRegisterEntry::startWorker()
{
    // Checked before any folder is made: a tile of the ended session must leave no trace.
    if (key.isEmpty()) {
        throw std::runtime_error("the file's key was forgotten at logout");
    }
    // Whatever the sender put there must not reach another path or server than the object's.
    if (!isObjectIdentifier(mediaUrl)) {
        throw std::runtime_error("the object identifier is not one path segment");
    }
    const QString folder = downloadFolderPath(checksum);
    // A file that cannot fit is not started, rather than filling the disk and failing at its end.
    if (totalSize > 0 && !hasFreeSpaceFor(folder, totalSize)) {
        notEnoughSpace = true;
        throw std::runtime_error("not enough space for " + std::to_string(totalSize) + " bytes");
    }
    // A negative size or one above maxObjectBytes is refused, while 0 passes.
    if (totalSize < 0 || totalSize > DownloadLimits::maxObjectBytes) {
        throw std::runtime_error(
            "the file is larger than the " + std::to_string(DownloadLimits::maxObjectBytes) + " bytes allowed");
    }
    const QString target = QDir(folder).filePath(downloadFileName(fileName, checksum));
    const auto& tlsInfo = MasterController::instance().tlsInfo;
    worker_.start(VXDownloader(tlsInfo.value_or(VXTLSInfo {}), objectDownloadUrl(objectServerUrl_, mediaUrl), key,
                      nonce, target, checksum, { DownloadLimits::maxBytesFor(totalSize), idleTimeout }),
        workerName);
}

void DownloadRegisterEntry::forget()
{
    // This is read before becomeIdle clears the flags, to decide whether listeners need an error.
    const bool wasKnown = isReady || isDownloading;
    worker_.stop();
    becomeIdle();
    filePath.clear();
    // An empty key is what getFile and startWorker read as forgotten.
    secrets::wipe(key);
    secrets::wipe(nonce);
    if (wasKnown) {
        emitLater(this, [this] { emit error(); });
    }
}

void DownloadRegisterEntry::takeDescriptor(
    const QString& newMediaUrl, const QString& newFileName, const QByteArray& newKey, const QByteArray& newNonce)
{
    mediaUrl = newMediaUrl;
    fileName = newFileName;
    key = newKey;
    nonce = newNonce;
}

void DownloadRegisterEntry::stopDownload()
{
    if (isReady) {
        return;
    }
    worker_.stop();
    becomeIdle();
    emitLater(this, [this] { emit error(); });
}

void DownloadRegisterEntry::onStarted()
{
    isReady = false;
    isDownloading = true;
    progress = 0;
    emit started();
}

void DownloadRegisterEntry::onProgress(double percent)
{
    progress = percent;
    emit progressChanged(percent);
}

void DownloadRegisterEntry::onReady(const QString& path)
{
    isReady = true;
    isDownloading = false;
    progress = 100;
    filePath = path;
    emit ready();
}

void DownloadRegisterEntry::onFailed(DownloadFailure reason)
{
    becomeIdle();
    // This is set after becomeIdle, which leaves the flag alone, so receivers of error can tell a
    // full disk apart.
    notEnoughSpace = reason == DownloadFailure::NotEnoughSpace;
    emit error();
}

void DownloadRegisterEntry::becomeIdle()
{
    isReady = false;
    isDownloading = false;
    progress = 0;
}

DownloadRegister::DownloadRegister()
    : objectServerUrl_(defaultObjectServerUrl())
{
}

std::unique_ptr<DownloadRegister> DownloadRegister::makeInert()
{
    qCInfo(lcTransfer, "DownloadRegister used before it was installed");
    auto inert = std::make_unique<DownloadRegister>();
    inert->setObjectServerUrl(QUrl()); // no server: nothing is fetched
    return inert;
}

DownloadRegisterEntry* DownloadRegister::getFile(const QString& mediaUrl, const QString& fileName,
    const QByteArray& checksum, const QByteArray& key, const QByteArray& nonce)
{
    // Lookup is a linear search by checksum; FileData without a checksum gives an empty one, so
    // all such files share a single entry.
    for (const auto& entry : entries_) {
        if (entry->checksum == checksum) {
            // A forgotten key is replaced from the caller, while an entry with a live key keeps
            // its original descriptor.
            if (entry->key.isEmpty()) {
                entry->takeDescriptor(mediaUrl, fileName, key, nonce);
            }
            return entry.get();
        }
    }
    // The new entry copies the current server URL, so a later setObjectServerUrl does not affect
    // it.
    entries_.push_back(
        std::make_unique<DownloadRegisterEntry>(mediaUrl, fileName, checksum, key, nonce, objectServerUrl_));
    return entries_.back().get();
}

void DownloadRegister::forgetFiles()
{
    for (const auto& entry : entries_) {
        entry->forget();
    }
}

DownloadRegisterEntry* DownloadRegister::getFile(const FileData& fileData)
{
    DownloadRegisterEntry* entry
        = getFile(fileData.mediaUrl, fileData.fileName, fileData.fileChecksum.value_or(QByteArray()),
            fileData.fileEncryptionKey.value_or(QByteArray()), fileData.fileNonce.value_or(QByteArray()));
    // Also an entry made earlier without a descriptor learns the size here.
    if (entry->totalSize == 0) {
        entry->totalSize = fileData.fileTotalSize;
    }
    return entry;
}

} // namespace vexora
