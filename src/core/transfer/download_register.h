#pragma once

#include "transfer/download_worker.h"
#include "util/installed.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <vector>

namespace vexora {

struct FileData;

// One downloadable file, shared by every tile that shows it. Its events are the signals below
// (several tiles may listen at once); nobody listening means they go nowhere. Events are
// delivered after the step that caused them has finished.
class DownloadRegisterEntry final : public QObject {
    Q_OBJECT

public:
    DownloadRegisterEntry(QString mediaUrl, QString fileName, QByteArray checksum, QByteArray key, QByteArray nonce,
        QUrl objectServerUrl, QObject* parent = nullptr);
    ~DownloadRegisterEntry() override;

    // 1 while any of the event signals has a receiver, else 0.
    [[nodiscard]] qint64 listenerCount() const;

    // Ready: repeats "ready". Downloading: repeats the progress. Otherwise downloads the object
    // into its own folder in the transfer folder on a worker with the pairing's TLS material. An
    // identifier that is not one path segment, a checksum that is no SHA-256, a size beyond the
    // 150 MiB cap, or a size the folder's file system has no room for fails at once with "error"
    // and nothing is requested (the last sets notEnoughSpace).
    void startDownload();
    // Ends a download under way (or a failed start) and returns to idle with "error"; a ready
    // entry stays ready.
    void stopDownload();
    // Logout: stops a download under way and forgets the file and its key and nonce (overwritten);
    // a ready or downloading entry goes back to idle with "error". Until a descriptor brings
    // the key again (getFile), a start fails at once and makes no folder.
    void forget();
    // The descriptor's fields, for an entry whose key was forgotten.
    void takeDescriptor(
        const QString& newMediaUrl, const QString& newFileName, const QByteArray& newKey, const QByteArray& newNonce);
    // A ready entry whose file is gone (deleted by the user) goes back to idle, silently, so the
    // next start downloads it again. True when it did.
    bool forgetMissingFile();

    // --- Fields ---
    QString mediaUrl;
    QString fileName;
    QByteArray checksum;
    QByteArray key;
    QByteArray nonce;
    bool isDownloading = false;
    double progress = 0; // VXDownloader::unknownProgress while the size is not known
    bool isReady = false;
    QString filePath;
    QString workerName;
    // The descriptor's size: the body may not be longer; 0 when the descriptor gave none (then
    // only the cap bounds it).
    qint64 totalSize = 0;
    // The last attempt failed for want of disk space; cleared by the next start.
    bool notEnoughSpace = false;
    // How long the server may stay silent before the attempt fails (tests shorten it).
    std::chrono::milliseconds idleTimeout = DownloadLimits::defaultIdleTimeout;

signals:
    void downloadRequested(); // event 0
    void started(); // "START"
    void progressChanged(double percent);
    void ready(); // "READY"
    void error(); // "ERROR"

private:
    void onStarted();
    void onProgress(double percent);
    void onReady(const QString& path);
    void onFailed(DownloadFailure reason);
    void startWorker();
    void becomeIdle();

    QUrl objectServerUrl_;
    DownloadWorker worker_;
};

// Every downloadable file of the process, keyed by checksum, in creation order. Entries live as
// long as the register: installing a new one drops them all and stops their downloads.
class DownloadRegister final : public Installable<DownloadRegister> {
public:
    // Downloads from the built-in object server.
    DownloadRegister();

    // The entry of this checksum, created from the arguments if there is none; an entry whose key
    // was forgotten at logout takes the arguments' identifier, name, key and nonce. One made from
    // the descriptor also knows the file's size.
    DownloadRegisterEntry* getFile(const QString& mediaUrl, const QString& fileName, const QByteArray& checksum,
        const QByteArray& key, const QByteArray& nonce);
    DownloadRegisterEntry* getFile(const FileData& fileData);

    // Logout: every entry forgets its file and its key (the entries themselves stay).
    void forgetFiles();

    [[nodiscard]] qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    // The server new entries download from.
    void setObjectServerUrl(const QUrl& url) { objectServerUrl_ = url; }

private:
    friend class Installable<DownloadRegister>;
    static std::unique_ptr<DownloadRegister> makeInert();

    QUrl objectServerUrl_;
    std::vector<std::unique_ptr<DownloadRegisterEntry>> entries_;
};

} // namespace vexora
