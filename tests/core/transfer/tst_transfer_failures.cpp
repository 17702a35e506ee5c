/*
 * Drives the transfer code into failure against the object server test world, then checks that
 * each failure is reported once and leaves no file behind. Sealing of an UploadRegisterEntry is
 * refused, interrupted or repeated. Uploads meet refusals, lying offsets and stalls, which a
 * ManualScheduler exercises on a virtual clock. Downloads through DownloadRegisterEntry meet bad
 * identifiers, mismatched checksums, hostile server answers, failed writes, size bounds, and a
 * logout through forgetTransfers. The helpers create entries unsealed, sealed, or from a server
 * object described either by parts or by a FileData descriptor. Several tests finish with
 * verifyAPlainDownloadSucceeds to show the client still works after the failure.
 */
#include "fakes/log_capture.h"
#include "object_server_process.h"
#include "transfer_test_files.h"

#include "model/message.h"
#include "session/master_controller.h"
#include "transfer/custom_tus_client.h"
#include "transfer/download_register.h"
#include "transfer/file_encoder_worker.h"
#include "transfer/transfer_paths.h"
#include "transfer/transfer_session.h"
#include "transfer/upload_register_entry.h"
#include "util/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <memory>
#include <optional>

using namespace vexora;
using namespace vexora::testing;
using vexora::test::LogCapture;

namespace {

// One-minute ceiling for every signal wait in these tests.
constexpr int transferTimeoutMs = 60'000;

mode_t modeOf(const QString& path)
{
    struct stat status { };
    // lstat does not follow symbolic links, so a link is reported as a link. The mask keeps the
    // file type and all permission bits. A missing path gives 0, which matches no expected mode.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & (S_IFMT | 07777)) : 0;
}

bool isEmptyFolder(const QString& path)
{
    // Hidden and system entries count too, so a leftover dot-file from a partial write makes the
    // folder non-empty.
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// What goes wrong on the way: hostile descriptors, files that are not what they claim, servers
// that lie or are not the one we asked for, a listener that deletes what it listens to, logout
// in the middle of everything.
class TransferFailuresTest : public QObject {
    Q_OBJECT

private:
    ObjectServerWorld world_;
    QTemporaryDir files_;

    QString plainFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = files_.filePath(name);
        return writeFile(path, bytes) ? path : QString();
    }

    std::unique_ptr<UploadRegisterEntry> entryFor(const QString& path)
    {
        // Not sealed yet; tests that call startEncoding themselves use this helper directly.
        auto entry = std::make_unique<UploadRegisterEntry>(path, 4, QFileInfo(path).size());
        entry->objectServerUrl = world_.server().baseUrl();
        return entry;
    }

    std::unique_ptr<UploadRegisterEntry> sealedEntry(const QString& path)
    {
        auto entry = entryFor(path);
        QSignalSpy sealed(entry.get(), &UploadRegisterEntry::sealingFinished);
        entry->startEncoding();
        // The entry is moved out only when sealing finished within the timeout; otherwise nullptr.
        return sealed.wait(transferTimeoutMs) ? std::move(entry) : nullptr;
    }

    // An object on the server and the entry that downloads it, under the given checksum.
    DownloadRegisterEntry* objectEntry(const QString& id, const QString& name, const QByteArray& plain,
        std::optional<QByteArray> checksum = std::nullopt)
    {
        const QByteArray key = randomBytes(32);
        const QByteArray nonce = randomBytes(8);
        if (!world_.server().putObject(id, sealWhole(plain, key, nonce))) {
            return nullptr;
        }
        // Passing a checksum lets a test describe the object with one that does not match its
        // bytes.
        return DownloadRegister::instance().getFile(id, name, checksum.value_or(sha256(plain)), key, nonce);
    }

    // `plain` sealed on the server under `objectId`, and the entry of a descriptor that names it
    // `mediaUrl` and gives its size as `size`.
    DownloadRegisterEntry* describedEntry(
        const QString& objectId, const QString& mediaUrl, const QByteArray& plain, qint64 size)
    {
        const QByteArray key = randomBytes(32);
        const QByteArray nonce = randomBytes(8);
        if (!world_.server().putObject(objectId, sealWhole(plain, key, nonce))) {
            return nullptr;
        }
        // The descriptor's identifier and size need not match the stored object, which lets the
        // hostile tests give a wrong size or a prefixed identifier.
        return DownloadRegister::instance().getFile(vexora::FileData::from_values(
            mediaUrl, u"file.bin"_qs, size, 4, sha256(plain), key, nonce, std::nullopt, std::nullopt));
    }

    // A download of a well-behaved object, after whatever went wrong before.
    void verifyAPlainDownloadSucceeds()
    {
        const QByteArray plain = randomBytes(150'000);
        // A random hex identifier, so repeated calls within one run never collide on the server.
        const QString id = QString::fromLatin1(randomBytes(8).toHex());
        // The identifier is used both to store and to fetch the object, with the true size, so
        // nothing here should fail.
        DownloadRegisterEntry* entry = describedEntry(id, id, plain, plain.size());
        QVERIFY(entry);
        QSignalSpy ready(entry, &DownloadRegisterEntry::ready);
        entry->startDownload();
        QVERIFY(ready.wait(transferTimeoutMs));
        QCOMPARE(readFile(entry->filePath), plain);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(world_.start(), qPrintable(world_.error()));
        QVERIFY(files_.isValid());
    }

    void init() { world_.prepareTest(); }

    void cleanupTestCase() { world_.stop(); }

    void sameNameDifferentFilesKeepTheirOwnBytes()
    {
        const QByteArray firstPlain = randomBytes(100'000);
        const QByteArray secondPlain = randomBytes(70'000);
        DownloadRegisterEntry* first = objectEntry(u"first"_qs, u"photo.jpg"_qs, firstPlain);
        // Same name but different bytes, so different checksums and two separate entries.
        DownloadRegisterEntry* second = objectEntry(u"second"_qs, u"photo.jpg"_qs, secondPlain);
        QVERIFY(first && second && first != second);
        QSignalSpy firstReady(first, &DownloadRegisterEntry::ready);
        QSignalSpy secondReady(second, &DownloadRegisterEntry::ready);
        first->startDownload();
        second->startDownload();
        QVERIFY(firstReady.wait(transferTimeoutMs));
        // The second download may finish while the test waits for the first; the count check
        // avoids waiting for a signal that has already fired.
        QVERIFY(secondReady.count() == 1 || secondReady.wait(transferTimeoutMs));

        // Different checksum folders keep two "photo.jpg" files apart.
        QVERIFY(first->filePath != second->filePath);
        QCOMPARE(readFile(first->filePath), firstPlain);
        QCOMPARE(readFile(second->filePath), secondPlain);
        // The file must be readable only by its owner (0600) and its folder only enterable by its
        // owner (0700).
        QCOMPARE(modeOf(first->filePath), mode_t(S_IFREG | 0600));
        QCOMPARE(modeOf(QFileInfo(first->filePath).absolutePath()), mode_t(S_IFDIR | 0700));
        // Nothing but the file itself is left in its folder.
        QCOMPARE(QDir(QFileInfo(first->filePath).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList { u"photo.jpg"_qs });
    }

    // A downloaded file the user deleted is fetched again, not reported ready.
    void aDeletedFileDownloadsAgain()
    {
        const QByteArray plain = randomBytes(20'000);
        DownloadRegisterEntry* entry = objectEntry(u"deleted"_qs, u"notes.txt"_qs, plain);
        QSignalSpy ready(entry, &DownloadRegisterEntry::ready);
        entry->startDownload();
        QVERIFY(ready.wait(transferTimeoutMs));
        // The user deletes the finished file behind the entry's back.
        QVERIFY(QFile::remove(entry->filePath));
        QSignalSpy requested(entry, &DownloadRegisterEntry::downloadRequested);
        entry->startDownload();
        // With the file gone, startDownload starts a new download instead of reporting ready; one
        // new request is counted below.
        QVERIFY(entry->isDownloading);
        QVERIFY(ready.wait(transferTimeoutMs));
        QCOMPARE(requested.count(), 1);
        QCOMPARE(readFile(entry->filePath), plain);
    }

    void bytesThatDoNotMatchTheChecksumAreNoFile()
    {
        // The checksum of other bytes, so the downloaded bytes can never match it.
        const QByteArray checksum = sha256("something else");
        DownloadRegisterEntry* download
            = objectEntry(u"tampered"_qs, u"tampered.txt"_qs, randomBytes(200'000), checksum);
        QVERIFY(download);
        QSignalSpy error(download, &DownloadRegisterEntry::error);
        QSignalSpy ready(download, &DownloadRegisterEntry::ready);
        LogCapture log;
        download->startDownload();
        QVERIFY(error.wait(transferTimeoutMs));
        QVERIFY(ready.isEmpty());
        QVERIFY(!download->isReady && !download->isDownloading);
        // A rejected download gives no path and leaves nothing, not even a hidden partial file, in
        // the folder.
        QVERIFY(download->filePath.isEmpty());
        QVERIFY(QDir(downloadFolderPath(checksum)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QCOMPARE(log.count(u"Download failed: the file does not match its checksum"_qs), 1);
    }

    void identifierThatIsNotOneSegmentIsNeverRequested_data()
    {
        QTest::addColumn<QString>("mediaUrl");
        // Each row contains something that makes it more than one path segment: a parent
        // reference, a slash, a query, a fragment, or a CR/LF header break.
        QTest::newRow("climbing") << u"../secret"_qs;
        QTest::newRow("another path") << u"chunked-x/../secret"_qs;
        QTest::newRow("query") << u"secret?x=1"_qs;
        QTest::newRow("fragment") << u"secret#x"_qs;
        QTest::newRow("header injection") << u"secret HTTP/1.1\r\nX: y"_qs;
    }

    void identifierThatIsNotOneSegmentIsNeverRequested()
    {
        QFETCH(QString, mediaUrl);
        const QByteArray plain = randomBytes(1000);
        // A real object named "secret" exists, so any request that escaped would find something.
        QVERIFY(objectEntry(u"secret"_qs, u"secret.txt"_qs, plain));
        DownloadRegisterEntry* download = DownloadRegister::instance().getFile(
            mediaUrl, u"x.txt"_qs, randomBytes(32), randomBytes(32), randomBytes(8));
        QSignalSpy requested(download, &DownloadRegisterEntry::downloadRequested);
        QSignalSpy started(download, &DownloadRegisterEntry::started);
        QSignalSpy error(download, &DownloadRegisterEntry::error);
        LogCapture log;
        download->startDownload();
        QVERIFY(!download->isDownloading); // failed before any worker ran
        QVERIFY(error.wait(transferTimeoutMs));
        // The request is still counted once, but no worker is started.
        QCOMPARE(requested.count(), 1);
        QVERIFY(started.isEmpty());
        QCOMPARE(log.lines(), QStringList { u"Download failed: the object identifier is not one path segment"_qs });
    }

    void onlyRegularFilesAreSealed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << u"fifo"_qs;
        QTest::newRow("device") << u"device"_qs;
        QTest::newRow("folder") << u"folder"_qs;
    }

    void onlyRegularFilesAreSealed()
    {
        QFETCH(QString, kind);
        QString path = files_.filePath(u"picked-"_qs + kind);
        if (kind == u"fifo"_qs) {
            // A FIFO is not a regular file; opening it for reading would block until a writer
            // appears.
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == u"device"_qs) {
            path = u"/dev/zero"_qs; // endless: sealing it would never finish
        } else {
            // A directory is the third kind that is not a regular file.
            QVERIFY(QDir().mkdir(path));
        }
        auto entry = entryFor(path);
        QSignalSpy started(entry.get(), &UploadRegisterEntry::sealingStarted);
        QSignalSpy failed(entry.get(), &UploadRegisterEntry::failed);
        LogCapture log;
        entry->startEncoding();
        // The refusal sets the state synchronously; the failed signal arrives later, which is why
        // the test waits for it.
        QCOMPARE(entry->state, qint64(UploadRegisterEntry::SealingFailed));
        QVERIFY(failed.wait(transferTimeoutMs));
        QVERIFY(started.isEmpty());
        QCOMPARE(log.lines(),
            QStringList { u"Sealing refused: "_qs + QFileInfo(path).fileName() + u" is not a regular file"_qs });
    }

    void sealingStartsOnlyFromPicked()
    {
        auto entry = entryFor(plainFile(u"once.bin"_qs, randomBytes(300'000)));
        QSignalSpy started(entry.get(), &UploadRegisterEntry::sealingStarted);
        QSignalSpy sealed(entry.get(), &UploadRegisterEntry::sealingFinished);
        LogCapture log;
        // The second call comes while the first sealing is still running; the third comes after it
        // has finished.
        entry->startEncoding();
        entry->startEncoding();
        QVERIFY(sealed.wait(transferTimeoutMs));
        entry->startEncoding();
        // Both refusals are decided on the spot (a second run would have restarted the sealing,
        // whose reports may never show): one line each.
        QCOMPARE(linesStartingWith(log.lines(), u"Sealing not started: "_qs).size(), 2);
        QCOMPARE(started.count(), 1);
        QCOMPARE(sealed.count(), 1);
        QCOMPARE(entry->state, qint64(UploadRegisterEntry::Sealed));
        QVERIFY(QFileInfo::exists(entry->sealedPath));
    }

    void aStoppedSealingRunLeavesTheNewerRunsFile()
    {
        const QByteArray plain = randomBytes(8 * 1024 * 1024);
        const QString source = plainFile(u"twice.bin"_qs, plain);
        const QString folder = transferFolderPath();
        // The sealed file's name; the pattern below also matches the ".twice.*" files that a
        // sealing run leaves while it works.
        const QString sealedPath = QDir(folder).filePath(u"twice"_qs);
        const QByteArray key = randomBytes(32);
        const QByteArray nonce = randomBytes(8);
        FileEncoderWorker worker;
        QSignalSpy sealed(&worker, &FileEncoderWorker::sealed);
        // 4096-byte reads keep this first run busy on 8 MiB while the second start below replaces
        // it.
        worker.start(FileEncoder(source, sealedPath, key, nonce, 4096)); // small reads: still going
        worker.start(FileEncoder(source, sealedPath, key, nonce));
        QVERIFY(sealed.wait(transferTimeoutMs));
        // Only the newer run reports a sealed file.
        QCOMPARE(sealed.count(), 1);
        // The stopped run has ended once no file of its own is left beside the sealed one.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(folder).entryList({ u"twice"_qs, u".twice.*"_qs }, QDir::Files | QDir::Hidden),
            QStringList { u"twice"_qs }, transferTimeoutMs);
        // The file on disk is the complete output of a run with this key and nonce; the stopped
        // run left no bytes in it.
        QCOMPARE(readFile(sealedPath), sealWhole(plain, key, nonce));
        QCOMPARE(modeOf(sealedPath), mode_t(S_IFREG | 0600));
    }

    void listenerMayDeleteTheEntry_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("sealing finished") << u"sealed"_qs;
        QTest::newRow("upload finished") << u"uploaded"_qs;
        QTest::newRow("upload failed") << u"upload failed"_qs;
        QTest::newRow("sealing refused") << u"refused"_qs;
        QTest::newRow("progress") << u"progress"_qs;
    }

    // Run under AddressSanitizer too: the entry must not touch itself after its event went out.
    void listenerMayDeleteTheEntry()
    {
        QFETCH(QString, event);
        // The refused row passes the temporary directory itself, which is not a regular file, so
        // sealing fails at once.
        const QString path
            = event == u"refused"_qs ? files_.path() : plainFile(u"deleted.bin"_qs, randomBytes(2 * 1024 * 1024));
        // The QPointer becomes null when the entry is deleted; release() hands the deletion over
        // to the lambda below.
        QPointer<UploadRegisterEntry> entry = entryFor(path).release();
        // 512 KiB chunks on 2 MiB give several progress events, the first of which deletes the
        // entry in the progress row.
        entry->chunkSize = 512 * 1024;
        UploadRegisterEntry* raw = entry.data();
        // Deleting entry.data() once the pointer is null deletes nullptr, which does nothing. A
        // second event is therefore harmless.
        const auto deleteIt = [&entry] { delete entry.data(); };
        if (event == u"sealed"_qs) {
            connect(raw, &UploadRegisterEntry::sealingFinished, deleteIt);
        } else if (event == u"refused"_qs) {
            connect(raw, &UploadRegisterEntry::failed, deleteIt);
        } else if (event == u"progress"_qs) {
            connect(raw, &UploadRegisterEntry::progressChanged, deleteIt);
        } else {
            if (event == u"upload failed"_qs) {
                // A client certificate the server does not know makes the upload fail during the
                // handshake.
                MasterController::instance().tlsInfo = world_.pki().strangerClient();
            }
            // The upload starts from the sealing-finished handler. raw as context ends the
            // connection when the entry is destroyed.
            connect(raw, &UploadRegisterEntry::sealingFinished, raw, [raw] { raw->upload(); });
            connect(raw, &UploadRegisterEntry::uploadFinished, deleteIt);
            connect(raw, &UploadRegisterEntry::failed, deleteIt);
        }
        entry->startEncoding();
        QTRY_VERIFY_WITH_TIMEOUT(entry.isNull(), transferTimeoutMs);
        // Events queued before the deletion are delivered now; under AddressSanitizer any touch of
        // the freed entry would show up.
        QTest::qWait(0); // whatever was still queued for it finds it gone
    }

    void logoutForgetsEverything()
    {
        const QByteArray plain = randomBytes(300'000);
        DownloadRegisterEntry* done = objectEntry(u"done"_qs, u"done.bin"_qs, plain);
        QSignalSpy doneReady(done, &DownloadRegisterEntry::ready);
        done->startDownload();
        QVERIFY(doneReady.wait(transferTimeoutMs));
        DownloadRegisterEntry* running = DownloadRegister::instance().getFile(
            u"stalled-x"_qs, u"running.bin"_qs, randomBytes(32), randomBytes(32), randomBytes(8));
        QSignalSpy runningStarted(running, &DownloadRegisterEntry::started);
        QSignalSpy runningReady(running, &DownloadRegisterEntry::ready);
        running->startDownload();
        QVERIFY(runningStarted.wait(transferTimeoutMs)); // its server never finishes the answer
        // A large file (sparse, so quick to make) that is still being sealed at logout.
        QFile large(files_.filePath(u"sealing.bin"_qs));
        // 4 << 30 is 4 GiB. resize makes a sparse file that takes almost no disk space but takes
        // long to seal.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64(4) << 30));
        large.close();
        auto sealing = entryFor(large.fileName());
        QSignalSpy sealingStarted(sealing.get(), &UploadRegisterEntry::sealingStarted);
        QSignalSpy sealed(sealing.get(), &UploadRegisterEntry::sealingFinished);
        sealing->startEncoding();
        QVERIFY(sealingStarted.wait(transferTimeoutMs));
        const QString folder = transferFolderPath();
        // These copies share storage with the originals through Qt's implicit sharing. Checking
        // them later shows whether the shared bytes themselves were wiped.
        const QByteArray keyHeldElsewhere = MasterController::instance().tlsInfo->privateKey;
        const QByteArray fileKeyHeldElsewhere = done->key;
        const QByteArray uploadKeyHeldElsewhere = sealing->key;
        QSignalSpy doneError(done, &DownloadRegisterEntry::error);
        QSignalSpy runningError(running, &DownloadRegisterEntry::error);
        LogCapture log;

        // Logout: stops every worker, clears keys and the TLS identity, and removes the transfer
        // folder.
        forgetTransfers(MasterController::instance());

        QVERIFY(!done->isReady && done->filePath.isEmpty());
        QVERIFY(!running->isDownloading && !running->isReady);
        QVERIFY(!MasterController::instance().tlsInfo);
        QVERIFY(!keyHeldElsewhere.isEmpty());
        // The copy still has its length, but every byte is zero: the key material was overwritten
        // in place, not just released.
        QCOMPARE(keyHeldElsewhere.count('\0'), keyHeldElsewhere.size()); // the bytes themselves are gone
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(log.contains(u"Application data not exist"_qs));
        QVERIFY(doneError.wait(transferTimeoutMs));
        // The running download may already have reported its error during logout, so the count
        // check comes before waiting.
        QVERIFY(runningError.count() == 1 || runningError.wait(transferTimeoutMs));
        // Nothing that was stopped comes back: no late result, no file in a new folder. Logout
        // waited for every worker to end, so whatever they sent is queued here by now.
        QVERIFY(!log.contains(u"A sealing run did not stop in time"_qs));
        // Delivers whatever the stopped workers queued before the checks below show that none of
        // it took effect.
        QCoreApplication::processEvents();
        QVERIFY(runningReady.isEmpty());
        QVERIFY(sealed.isEmpty());
        // The sealing stays in the Sealing state: the stopped run may not move it to Sealed.
        QCOMPARE(sealing->state, qint64(UploadRegisterEntry::Sealing));
        QVERIFY(!QFileInfo::exists(folder));

        // The entries stay, but no file key: neither here nor in what shared its memory.
        QVERIFY(done->key.isEmpty() && done->nonce.isEmpty() && sealing->key.isEmpty());
        for (const QByteArray& held : { fileKeyHeldElsewhere, uploadKeyHeldElsewhere }) {
            QVERIFY(!held.isEmpty());
            QCOMPARE(held.count('\0'), held.size());
        }
        // Without a key the entry cannot describe an upload, so toFileData throws.
        QVERIFY_THROWS_EXCEPTION(UploadStateError, static_cast<void>(sealing->toFileData(std::nullopt, std::nullopt)));
        // A tile of the ended session that asks again fails at once and makes no folder.
        QSignalSpy lateError(done, &DownloadRegisterEntry::error);
        done->startDownload();
        QVERIFY(lateError.wait(transferTimeoutMs));
        QVERIFY(!QFileInfo::exists(folder));

        // The next pairing's descriptor of the same file brings the key again.
        MasterController::instance().tlsInfo = world_.pki().client();
        const QByteArray key = randomBytes(32);
        const QByteArray nonce = randomBytes(8);
        QVERIFY(world_.server().putObject(u"done-again"_qs, sealWhole(plain, key, nonce)));
        // The same checksum returns the same entry, which takes the new key and nonce from this
        // descriptor.
        QCOMPARE(
            DownloadRegister::instance().getFile(u"done-again"_qs, u"done.bin"_qs, sha256(plain), key, nonce), done);
        QSignalSpy againReady(done, &DownloadRegisterEntry::ready);
        done->startDownload();
        QVERIFY(againReady.wait(transferTimeoutMs));
        QCOMPARE(readFile(done->filePath), plain);
    }

    void mismatchingUploadOffsetFailsTheUpload()
    {
        auto entry = sealedEntry(plainFile(u"lying.bin"_qs, randomBytes(300'000)));
        QVERIFY(entry);
        entry->sealedName = u"lying-offset"_qs; // the name the server lies about
        QSignalSpy failed(entry.get(), &UploadRegisterEntry::failed);
        QSignalSpy finished(entry.get(), &UploadRegisterEntry::uploadFinished);
        LogCapture log;
        entry->upload();
        QVERIFY(failed.wait(transferTimeoutMs));
        QCOMPARE(failed.count(), 1);
        QVERIFY(finished.isEmpty());
        QCOMPARE(entry->state, qint64(UploadRegisterEntry::UploadFailed));
        QVERIFY(log.contains(u"Upload failed: missing or mismatching upload offset"_qs));
    }

    void filesThatVanishEndInAFailure()
    {
        auto entry = sealedEntry(plainFile(u"vanishing.bin"_qs, randomBytes(5000)));
        QVERIFY(entry);
        // The sealed file disappears between sealing and upload, so the upload has nothing to
        // read.
        QVERIFY(QFile::remove(entry->sealedPath));
        QSignalSpy failed(entry.get(), &UploadRegisterEntry::failed);
        entry->upload();
        QVERIFY(failed.wait(transferTimeoutMs));
        QCOMPARE(entry->state, qint64(UploadRegisterEntry::UploadFailed));

        // The folder goes while the download is on its way: nothing is written anywhere.
        DownloadRegisterEntry* download = objectEntry(u"vanishing"_qs, u"vanishing.bin"_qs, randomBytes(300'000));
        QSignalSpy error(download, &DownloadRegisterEntry::error);
        download->startDownload();
        const QString folder = transferFolderPath();
        // The folder disappears while the download is running; it must not be recreated, and no
        // file may be written.
        removeTransferFolder();
        QVERIFY(error.wait(transferTimeoutMs));
        QVERIFY(!download->isReady);
        QVERIFY(!QFileInfo::exists(folder));
    }

    void hostileAnswersFailAndTheClientGoesOn_data()
    {
        QTest::addColumn<QString>("mediaUrl"); // %1: the object's identifier
        QTest::addColumn<qint64>("sizeDelta"); // the descriptor's size less the object's
        QTest::addColumn<QStringList>("failures"); // the log line may be any of these
        // The object has 2,500,007 bytes, and the rows with sizeDelta −1 describe 2,500,006.
        const QString larger
            = u"Download failed: the server announces 2500007 bytes, more than the 2500006 expected"_qs;
        // The identifier's prefix tells the test server how to misbehave for that row, as the row
        // names describe.
        QTest::newRow("404 with an HTML page")
            << u"error-page-%1"_qs << qint64(0) << QStringList { u"Download failed: status 404"_qs };
        // Valid sealed objects: only the status stops them.
        QTest::newRow("404 with the object")
            << u"status-404-%1"_qs << qint64(0) << QStringList { u"Download failed: status 404"_qs };
        QTest::newRow("500 with the object, chunked")
            << u"status-500-%1"_qs << qint64(0) << QStringList { u"Download failed: status 500"_qs };
        // The surplus is seen when it arrives with the body, else the cut body fails its checksum.
        QTest::newRow("longer than its Content-Length")
            << u"overlong-%1"_qs << qint64(0)
            << QStringList { u"Download failed: the server sends more than it announced"_qs,
                   u"Download failed: the file does not match its checksum"_qs };
        QTest::newRow("announces more than the descriptor") << u"%1"_qs << qint64(-1) << QStringList { larger };
        QTest::newRow("sends more than the descriptor")
            << u"chunked-%1"_qs << qint64(-1)
            << QStringList { u"Download failed: the server sends more than the 2500006 bytes expected"_qs };
        QTest::newRow("stalled") << u"stalled-%1"_qs << qint64(0)
                                 << QStringList { u"Download failed: nothing received for 300 ms"_qs };
    }

    void hostileAnswersFailAndTheClientGoesOn()
    {
        QFETCH(QString, mediaUrl);
        QFETCH(qint64, sizeDelta);
        QFETCH(QStringList, failures);
        const QByteArray plain = randomBytes(2'500'007);
        const QString id = QString::fromLatin1(randomBytes(8).toHex());
        // The prefixed identifier is used for the request; the object itself is stored under the
        // bare id.
        DownloadRegisterEntry* entry = describedEntry(id, mediaUrl.arg(id), plain, plain.size() + sizeDelta);
        QVERIFY(entry);
        // A 300 ms idle limit makes the stalled row fail quickly, with the 300 ms line expected
        // above.
        entry->idleTimeout = std::chrono::milliseconds(300);
        QSignalSpy error(entry, &DownloadRegisterEntry::error);
        QSignalSpy ready(entry, &DownloadRegisterEntry::ready);
        LogCapture log;
        entry->startDownload();
        QVERIFY(error.wait(transferTimeoutMs));
        // Gives a late second error a chance to arrive before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(error.count(), 1);
        QVERIFY(ready.isEmpty());
        QVERIFY(!entry->isReady && !entry->isDownloading && !entry->notEnoughSpace);
        // Whatever the failure, no partial file is left behind.
        QVERIFY(isEmptyFolder(downloadFolderPath(entry->checksum))); // no partial file left
        const QStringList failed = linesStartingWith(log.lines(), u"Download failed: "_qs);
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failures.contains(failed.first()), qPrintable(failed.first()));
        // The client must still download a well-behaved object after the hostile answer.
        verifyAPlainDownloadSucceeds();
    }

    // The whole length announced, half of it sent, then the connection dropped.
    void aDownloadCutHalfwayLeavesNothingAndTheRetrySucceeds()
    {
        const QByteArray plain = randomBytes(2'500'007);
        const QString id = QString::fromLatin1(randomBytes(8).toHex());
        DownloadRegisterEntry* entry = describedEntry(id, u"cut-"_qs + id, plain, plain.size());
        QVERIFY(entry);
        QSignalSpy error(entry, &DownloadRegisterEntry::error);
        QSignalSpy ready(entry, &DownloadRegisterEntry::ready);
        LogCapture log;
        entry->startDownload();
        QVERIFY(error.wait(transferTimeoutMs));
        QCoreApplication::processEvents();
        QCOMPARE(error.count(), 1);
        QVERIFY(ready.isEmpty());
        // Idle again, as before the first try: the tile offers to download.
        QVERIFY(!entry->isReady && !entry->isDownloading && entry->filePath.isEmpty());
        // Progress goes back to 0, as for an entry that has never been started.
        QCOMPARE(entry->progress, 0.0);
        QVERIFY(isEmptyFolder(downloadFolderPath(entry->checksum))); // no partial file left
        const QStringList failed = linesStartingWith(log.lines(), u"Download failed: "_qs);
        QCOMPARE(failed.size(), 1);
        // Which of the two depends on whether the close is seen before the last read.
        const QStringList cut { u"Download failed: the body ended early"_qs,
            u"Download failed: the connection cannot be read"_qs };
        QVERIFY2(cut.contains(failed.first()), qPrintable(failed.first()));

        // The retry of the same entry must succeed and write the complete file.
        entry->startDownload(); // the server sends the whole object this time
        QVERIFY(ready.wait(transferTimeoutMs));
        QCOMPARE(error.count(), 1);
        QCOMPARE(readFile(entry->filePath), plain);
    }

    void refusedTusRequestFailsTheUpload_data()
    {
        QTest::addColumn<QString>("name"); // tells the server what to refuse
        QTest::addColumn<QString>("failure");
        QTest::newRow("creation POST answered 500") << u"refuse-post"_qs << u"Upload failed: unexpected status 500"_qs;
        QTest::newRow("PATCH answered 409") << u"refuse-patch"_qs << u"Upload failed: unexpected status 409"_qs;
    }

    void refusedTusRequestFailsTheUpload()
    {
        QFETCH(QString, name);
        QFETCH(QString, failure);
        auto entry = sealedEntry(plainFile(name + u".bin"_qs, randomBytes(300'000)));
        QVERIFY(entry);
        // The sealed name tells the server which request to refuse.
        entry->sealedName = name;
        QSignalSpy failed(entry.get(), &UploadRegisterEntry::failed);
        QSignalSpy finished(entry.get(), &UploadRegisterEntry::uploadFinished);
        LogCapture log;
        entry->upload();
        QVERIFY(failed.wait(transferTimeoutMs));
        QCoreApplication::processEvents();
        QCOMPARE(failed.count(), 1);
        QVERIFY(finished.isEmpty());
        QCOMPARE(entry->state, qint64(UploadRegisterEntry::UploadFailed));
        // After a refusal the client holds no request in flight.
        QVERIFY(!entry->tusClient()->isBusy());
        QCOMPARE(linesStartingWith(log.lines(), u"Upload failed: "_qs), QStringList { failure });
        // Nothing to send: no message can be made of it.
        QVERIFY_THROWS_EXCEPTION(UploadStateError, static_cast<void>(entry->toFileData(std::nullopt, std::nullopt)));
    }

    // Run under AddressSanitizer too: the write fails with most of a read chunk still pending.
    void aFailedWriteEndsTheAttemptOnceAndLeavesNoFile()
    {
        const QByteArray plain = randomBytes(3'000'000);
        const QString id = QString::fromLatin1(randomBytes(8).toHex());
        DownloadRegisterEntry* entry = describedEntry(id, id, plain, plain.size());
        QVERIFY(entry);
        // No file of this process may grow past 1 MiB: the second piece of the download fails.
        rlimit before {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
        rlimit small = before;
        // The file-size limit is lowered to 1 MiB, below the 3,000,000 bytes the download must
        // write.
        small.rlim_cur = 1 << 20;
        // Exceeding RLIMIT_FSIZE sends SIGXFSZ, which by default ends the process. Ignoring it
        // makes the write fail with an error instead.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const auto restore = [&] {
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, previousHandler);
        };
        // Restores the limit and the signal handler if a QVERIFY returns early; running restore
        // twice just sets the same values again.
        auto restoreOnFailure = qScopeGuard(restore);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        QSignalSpy error(entry, &DownloadRegisterEntry::error);
        QSignalSpy ready(entry, &DownloadRegisterEntry::ready);
        LogCapture log;
        entry->startDownload();
        QVERIFY(error.wait(transferTimeoutMs));
        QCoreApplication::processEvents();
        // Room comes back before the checks and before the retry below, which must write the whole
        // file.
        restore();
        QCOMPARE(error.count(), 1);
        QVERIFY(ready.isEmpty());
        QVERIFY(isEmptyFolder(downloadFolderPath(entry->checksum)));
        const QStringList failed = linesStartingWith(log.lines(), u"Download failed: "_qs);
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().startsWith(u"Download failed: cannot write "_qs), qPrintable(failed.first()));

        entry->startDownload(); // with room again, the retry writes the whole file
        QVERIFY(ready.wait(transferTimeoutMs));
        QCOMPARE(readFile(entry->filePath), plain);
    }

    void descriptorsBeyondTheBoundsNeverStart_data()
    {
        QTest::addColumn<QString>("bound");
        QTest::newRow("more than the free space") << u"space"_qs;
        QTest::newRow("more than the cap") << u"cap"_qs;
    }

    // Assumes the test's file system has more than 150 MB free, so that the cap is what stops
    // the second row.
    void descriptorsBeyondTheBoundsNeverStart()
    {
        QFETCH(QString, bound);
        const QByteArray plain = randomBytes(1000);
        const QString id = QString::fromLatin1(randomBytes(8).toHex());
        DownloadRegisterEntry* entry = describedEntry(id, id, plain, plain.size());
        QVERIFY(entry);
        // More than the free space by 1 GiB, or one byte over the cap. The cap in the log line,
        // 157,286,400, is 150 × 1024 × 1024.
        const qint64 size = bound == u"space"_qs
            ? QStorageInfo(downloadFolderPath(entry->checksum)).bytesAvailable() + (qint64(1) << 30)
            : DownloadLimits::maxObjectBytes + 1;
        // Only the announced size is changed; the stored object stays 1000 bytes, so only the
        // bound check can refuse it.
        entry->totalSize = size;
        QSignalSpy started(entry, &DownloadRegisterEntry::started);
        QSignalSpy error(entry, &DownloadRegisterEntry::error);
        LogCapture log;
        entry->startDownload();
        QVERIFY(error.wait(transferTimeoutMs));
        QVERIFY(started.isEmpty()); // no worker ran, nothing was requested
        // notEnoughSpace is set only for the free-space row, not for the cap.
        QCOMPARE(entry->notEnoughSpace, bound == u"space"_qs);
        QCOMPARE(log.lines(),
            QStringList { bound == u"space"_qs
                    ? u"Download failed: not enough space for "_qs + QString::number(size) + u" bytes"_qs
                    : u"Download failed: the file is larger than the 157286400 bytes allowed"_qs });
    }

    void stalledTusRequestFailsAfterThirtySilentSeconds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("HEAD") << u"stall-head"_qs;
        QTest::newRow("PATCH") << u"stall-patch"_qs;
    }

    void stalledTusRequestFailsAfterThirtySilentSeconds()
    {
        using namespace std::chrono_literals;
        QFETCH(QString, name);
        // A virtual clock that moves only when advance() is called, so 30 silent seconds take no
        // real time.
        ManualScheduler scheduler;
        CustomTusClient client(
            plainFile(name, randomBytes(1 << 20)), world_.server().baseUrl(), world_.pki().client(), name, scheduler);
        QSignalSpy failed(&client, &CustomTusClient::failed);
        QSignalSpy completed(&client, &CustomTusClient::completed);
        client.upload();
        // A non-empty uploadUrl means the creation request succeeded; the HEAD or PATCH the name
        // asks the server to stall comes next.
        QTRY_VERIFY_WITH_TIMEOUT(!client.uploadUrl().isEmpty(), transferTimeoutMs); // the stalled request follows
        const qint64 before = scheduler.nowMs();
        // Virtual seconds pass while the real exchange goes on; the silence counts from its end.
        QTRY_VERIFY_WITH_TIMEOUT((scheduler.advance(1s), !failed.isEmpty()), transferTimeoutMs);
        // The failure comes only after at least 30 virtual seconds of silence.
        QVERIFY(scheduler.nowMs() - before >= 30'000);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), u"nothing received for 30 s"_qs);
        QVERIFY(completed.isEmpty());
        // A failed client is idle and holds no request.
        QVERIFY(!client.isBusy());
    }
};

QTEST_GUILESS_MAIN(TransferFailuresTest)
#include "tst_transfer_failures.moc"
