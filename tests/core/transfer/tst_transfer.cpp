/*
 * Runs encrypted uploads and downloads against a real object server process that ObjectServerWorld
 * starts, with its own certificates. UploadRegisterEntry seals a plain file, and CustomTusClient
 * sends it in chunks. DownloadRegister hands out one DownloadRegisterEntry per checksum, which
 * fetches, decrypts and checks the object into the folder for that checksum. The tests compare the
 * bytes on disk and on the server, the sequence of progress reports, and the folder contents. The
 * world is started in initTestCase and stopped in cleanupTestCase, and init calls prepareTest
 * before every test. The helpers write plain files, seal an entry and wait for it, or place an
 * already sealed object straight onto the server.
 */
#include "object_server_process.h"
#include "transfer_test_files.h"

#include "fakes/log_capture.h"

#include "session/master_controller.h"
#include "transfer/custom_tus_client.h"
#include "transfer/download_register.h"
#include "transfer/file_keystream.h"
#include "transfer/transfer_paths.h"
#include "transfer/upload_register_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vexora;
using namespace vexora::testing;
using vexora::test::LogCapture;

// Registers VXTLSInfo with the meta-type system so it can be carried inside QVariant values.
Q_DECLARE_METATYPE(vexora::VXTLSInfo)

namespace {

// Upper bound for every signal wait. A hanging transfer fails the test after one minute instead of
// blocking the run.
constexpr int transferTimeoutMs = 60'000;

// The four ways these tests make a TLS handshake fail, one data row each.
enum class TlsFault { StrangerClient, UntrustedServer, NoClientCertificate, ServerForAnotherHost };

} // namespace

// Needed so QTest::addColumn<TlsFault> and QFETCH can store the enum in the data table.
Q_DECLARE_METATYPE(TlsFault)

class TransferTest : public QObject {
    Q_OBJECT

private:
    // Owns the server process, its PKI and its temporary path, shared by every test in the class.
    ObjectServerWorld world_;
    QTemporaryDir files_;

    // Where the download of this checksum is written.
    [[nodiscard]] static QString folderOf(const QByteArray& checksum) { return downloadFolderPath(checksum); }

    QString plainFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = files_.filePath(name);
        // An empty path on a failed write makes the helpers that use it fail, which the tests then
        // catch with QVERIFY.
        return writeFile(path, bytes) ? path : QString();
    }

    // An entry whose file is sealed and ready to upload.
    std::unique_ptr<UploadRegisterEntry> sealedEntry(const QString& path, qint64 chunkSize)
    {
        // The entry is pointed at the world's server. tlsFailures later points it elsewhere.
        auto entry = std::make_unique<UploadRegisterEntry>(path, 4, QFileInfo(path).size());
        entry->objectServerUrl = world_.server().baseUrl();
        entry->chunkSize = chunkSize;
        // The spy is connected before startEncoding, so a quick sealingFinished cannot be missed.
        QSignalSpy sealed(entry.get(), &UploadRegisterEntry::sealingFinished);
        entry->startEncoding();
        if (!sealed.wait(transferTimeoutMs)) {
            // nullptr when sealing does not finish in time; every caller checks it with
            // QVERIFY(entry).
            return nullptr;
        }
        return entry;
    }

    // Uploads `bytes` as an object the way the phone would, sealed with the given key material.
    QString putSealedObject(const QString& id, const QByteArray& plain, const QByteArray& key, const QByteArray& nonce)
    {
        // An empty id when the server refused the object.
        return world_.server().putObject(id, sealWhole(plain, key, nonce)) ? id : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(files_.isValid());
        QVERIFY2(world_.start(), qPrintable(world_.error()));
        // The code's temporary path must resolve to the world's own, so any file it makes there
        // stays inside the test world.
        QCOMPARE(QDir::tempPath(), QDir(world_.tempPath()).canonicalPath());
    }

    void init() { world_.prepareTest(); }

    void cleanupTestCase() { world_.stop(); }

    void uploadThenDownloadGivesThePlainFileBack()
    {
        // With 1 MiB chunks, 3 MiB plus 100 bytes needs four chunks: three full ones and a short
        // last one.
        const QByteArray plain = randomBytes(3 * 1024 * 1024 + 100);
        auto entry = sealedEntry(plainFile(u"report.pdf"_qs, plain), 1024 * 1024);
        QVERIFY(entry);
        QCOMPARE(entry->state, qint64(UploadRegisterEntry::Sealed));
        QCOMPARE(entry->checksum, sha256(plain));

        QSignalSpy progress(entry.get(), &UploadRegisterEntry::progressChanged);
        QSignalSpy finished(entry.get(), &UploadRegisterEntry::uploadFinished);
        entry->upload();
        // The state becomes Uploading synchronously, before any network reply arrives.
        QCOMPARE(entry->state, qint64(UploadRegisterEntry::Uploading));
        QVERIFY(finished.wait(transferTimeoutMs));
        QCOMPARE(entry->state, qint64(UploadRegisterEntry::Uploaded));
        // 0 when the upload starts, then one report per chunk of 1 MiB: four chunks.
        const QList<double> reported = doubles(progress);
        QCOMPARE(reported.size(), 5);
        QCOMPARE(reported.first(), 0.0);
        QCOMPARE(reported.last(), 100.0);
        // After a successful upload the sealed temporary file is gone; only the plain source
        // remains locally.
        QVERIFY(!QFile::exists(entry->sealedPath));
        // The server holds the sealed bytes, not the plain ones.
        QCOMPARE(readFile(world_.server().objectPath(entry->mediaUrl)), sealWhole(plain, entry->key, entry->nonce));

        const vexora::FileData descriptor = entry->toFileData(u"the caption"_qs, std::nullopt);
        QVERIFY(descriptor.isAvailableForDownload());
        QCOMPARE(descriptor.fileName, u"report.pdf"_qs);
        QCOMPARE(descriptor.fileTotalSize, plain.size());

        DownloadRegisterEntry* download = DownloadRegister::instance().getFile(descriptor);
        QSignalSpy ready(download, &DownloadRegisterEntry::ready);
        QSignalSpy percentages(download, &DownloadRegisterEntry::progressChanged);
        download->startDownload();
        QVERIFY(ready.wait(transferTimeoutMs));
        QVERIFY(download->isReady);
        // The file lands in the checksum's folder under the name from the descriptor.
        QCOMPARE(download->filePath, QDir(folderOf(entry->checksum)).filePath(u"report.pdf"_qs));
        QCOMPARE(readFile(download->filePath), plain);
        QCOMPARE(sha256(readFile(download->filePath)), descriptor.fileChecksum.value());
        const QList<double> downloaded = doubles(percentages);
        QVERIFY(!downloaded.isEmpty());
        QCOMPARE(downloaded.first(), 0.0);
        // Reports never decrease and stay below 100; completion is signalled by `ready`, not by a
        // final 100 %.
        QVERIFY(std::is_sorted(downloaded.begin(), downloaded.end()) && downloaded.last() < 100.0);
    }

    void chunkBoundary_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("chunks");
        // This client is built without a chunk-size argument. Exactly 10,485,760 bytes (10 MiB)
        // fit one chunk, and one more byte needs a second.
        QTest::newRow("exactly 10 MiB") << qint64(10'485'760) << 1;
        QTest::newRow("one byte more") << qint64(10'485'761) << 2;
    }

    void chunkBoundary()
    {
        QFETCH(qint64, size);
        QFETCH(int, chunks);
        const QString path = plainFile(u"boundary.bin"_qs, QByteArray(size, 'v'));
        // The client sends the file as it is, not sealed, so the object's size on the server
        // equals the local size.
        CustomTusClient client(path, world_.server().baseUrl(), world_.pki().client(), u"boundary"_qs,
            MasterController::instance().scheduler());
        QSignalSpy progress(&client, &CustomTusClient::progressed);
        QSignalSpy completed(&client, &CustomTusClient::completed);
        client.upload();
        QVERIFY(completed.wait(transferTimeoutMs));
        // Each chunk produces exactly one progressed report.
        QCOMPARE(progress.size(), chunks);
        QCOMPARE(
            QFileInfo(world_.server().objectPath(CustomTusClient::lastPathSegment(client.uploadUrl()))).size(), size);
    }

    void pauseAndResumeContinuesFromTheServerOffset()
    {
        const QByteArray bytes = randomBytes(2 * 1024 * 1024);
        // 2 MiB in 256 KiB chunks gives eight chunks, so the first report is 1/8 = 12.5 %.
        CustomTusClient client(plainFile(u"resumed.bin"_qs, bytes), world_.server().baseUrl(), world_.pki().client(),
            u"resumed"_qs, MasterController::instance().scheduler(), 256 * 1024);
        QSignalSpy progress(&client, &CustomTusClient::progressed);
        QSignalSpy completed(&client, &CustomTusClient::completed);
        QSignalSpy failed(&client, &CustomTusClient::failed);
        // SingleShotConnection pauses the client after the first chunk and then disconnects, so
        // later reports do not pause it again.
        connect(&client, &CustomTusClient::progressed, &client, &CustomTusClient::pause, Qt::SingleShotConnection);
        client.upload();
        QVERIFY(progress.wait(transferTimeoutMs));
        QVERIFY(!client.isBusy()); // paused: no further chunk went out
        QCOMPARE(doubles(progress), QList<double> { 12.5 });

        // An abort while a request is in flight leaves nothing behind either.
        client.upload();
        // Busy right after upload(): the request is in flight when pause() aborts it on the next
        // line.
        QVERIFY(client.isBusy());
        client.pause();
        QVERIFY(!client.isBusy());

        // Only reports from the resumed run are counted.
        progress.clear();
        client.upload();
        QVERIFY(completed.wait(transferTimeoutMs));
        QVERIFY(failed.isEmpty());
        const QList<double> resumed = doubles(progress);
        // The aborted request may or may not have reached the server. The offset is therefore one
        // or two chunks, leaving 7 or 6 of the 8 chunks to report.
        QVERIFY2(resumed.size() >= 6 && resumed.size() <= 7, "resumed from the server's offset, not from 0");
        QCOMPARE(resumed.last(), 100.0);
        // Identical bytes show the resumed chunks neither overlap nor skip data.
        QCOMPARE(readFile(world_.server().objectPath(CustomTusClient::lastPathSegment(client.uploadUrl()))), bytes);
    }

    void emptyFileUploadsAndCompletesAtOnce()
    {
        // A zero-byte file still goes through sealing, upload and download.
        auto entry = sealedEntry(plainFile(u"empty.txt"_qs, QByteArray()), CustomTusClient::defaultChunkSize);
        QVERIFY(entry);
        QSignalSpy finished(entry.get(), &UploadRegisterEntry::uploadFinished);
        entry->upload();
        QVERIFY(finished.wait(transferTimeoutMs));
        // Even an empty upload gets an object identifier.
        QVERIFY(!entry->mediaUrl.isEmpty());

        DownloadRegisterEntry* download
            = DownloadRegister::instance().getFile(entry->toFileData(std::nullopt, std::nullopt));
        QSignalSpy ready(download, &DownloadRegisterEntry::ready);
        download->startDownload();
        QVERIFY(ready.wait(transferTimeoutMs));
        QVERIFY(QFileInfo::exists(download->filePath));
        // The download creates an empty file rather than leaving none.
        QCOMPARE(QFileInfo(download->filePath).size(), 0);
    }

    // Each TLS fault stops an upload and a download of a valid sealed object: only the handshake
    // can refuse them.
    void tlsFailures_data()
    {
        QTest::addColumn<TlsFault>("fault");
        QTest::newRow("client our server does not know") << TlsFault::StrangerClient;
        QTest::newRow("server we do not trust") << TlsFault::UntrustedServer;
        QTest::newRow("client without a certificate") << TlsFault::NoClientCertificate;
        QTest::newRow("server certificate for another host") << TlsFault::ServerForAnotherHost;
    }

    void tlsFailures()
    {
        QFETCH(TlsFault, fault);
        std::unique_ptr<ObjectServerProcess> otherHost;
        if (fault == TlsFault::ServerForAnotherHost) {
            // A second server whose certificate names "other-host". The download register is
            // pointed at it for this row only.
            otherHost = std::make_unique<ObjectServerProcess>(world_.pki(), u"other-host"_qs);
            QVERIFY2(otherHost->isRunning(), qPrintable(otherHost->error()));
            DownloadRegister::instance().setObjectServerUrl(otherHost->baseUrl());
        } else {
            // The other three rows swap the client's TLS identity: an unknown client certificate,
            // a trust store that trusts only the stranger, or no certificate at all.
            MasterController::instance().tlsInfo = fault == TlsFault::StrangerClient ? world_.pki().strangerClient()
                : fault == TlsFault::UntrustedServer ? world_.pki().clientTrustingStranger()
                                                     : world_.pki().clientWithoutCertificate();
        }
        ObjectServerProcess& server = otherHost ? *otherHost : world_.server();
        auto entry = sealedEntry(plainFile(u"refused.bin"_qs, randomBytes(1000)), CustomTusClient::defaultChunkSize);
        QVERIFY(entry);
        // Overrides the world's server that sealedEntry set, so the upload goes to the one this
        // row uses.
        entry->objectServerUrl = server.baseUrl();
        QSignalSpy failed(entry.get(), &UploadRegisterEntry::failed);
        QSignalSpy finished(entry.get(), &UploadRegisterEntry::uploadFinished);
        LogCapture log;
        entry->upload();
        QVERIFY(failed.wait(transferTimeoutMs));
        QVERIFY(finished.isEmpty());
        QCOMPARE(entry->state, qint64(UploadRegisterEntry::UploadFailed));
        // A failed upload keeps its sealed file.
        QVERIFY(QFile::exists(entry->sealedPath));
        // Exactly one failure line: the fault is reported once, not once per retry or per chunk.
        QCOMPARE(linesStartingWith(log.lines(), u"Upload failed: "_qs).size(), 1);

        const QByteArray plain = randomBytes(1000);
        const QByteArray key = randomBytes(32);
        const QByteArray nonce = randomBytes(8);
        // The object is valid and sealed correctly, so only the handshake can stop the download.
        QVERIFY(server.putObject(u"tlsobject"_qs, sealWhole(plain, key, nonce)));
        const QByteArray checksum = sha256(plain);
        DownloadRegisterEntry* download
            = DownloadRegister::instance().getFile(u"tlsobject"_qs, u"refused.txt"_qs, checksum, key, nonce);
        QSignalSpy error(download, &DownloadRegisterEntry::error);
        download->startDownload();
        QVERIFY(download->isDownloading);
        QVERIFY(error.wait(transferTimeoutMs));
        QVERIFY(!download->isDownloading && !download->isReady);
        // A refused download leaves nothing in the checksum's folder.
        QVERIFY(QDir(folderOf(checksum)).isEmpty());
        QCOMPARE(linesStartingWith(log.lines(), u"Download failed: "_qs).size(), 1);
    }

    void missingObjectIsAnErrorNotAFile()
    {
        // A random checksum gives a folder that no other test has used.
        const QByteArray checksum = randomBytes(32);
        DownloadRegisterEntry* download = DownloadRegister::instance().getFile(
            u"no-such-object"_qs, u"missing.txt"_qs, checksum, randomBytes(32), randomBytes(8));
        QSignalSpy error(download, &DownloadRegisterEntry::error);
        QSignalSpy ready(download, &DownloadRegisterEntry::ready);
        download->startDownload();
        QVERIFY(error.wait(transferTimeoutMs));
        QVERIFY(ready.isEmpty());
        QVERIFY(!download->isDownloading);
        QVERIFY(QDir(folderOf(checksum)).isEmpty());
    }

    void undeclaredLengthGivesUnknownProgress()
    {
        const QByteArray plain = randomBytes(300'000);
        const QByteArray key = randomBytes(32);
        const QByteArray nonce = randomBytes(8);
        const QString id = putSealedObject(u"unsized"_qs, plain, key, nonce);
        DownloadRegisterEntry* download
            = DownloadRegister::instance().getFile(u"chunked-"_qs + id, u"unsized.bin"_qs, sha256(plain), key, nonce);
        QSignalSpy progress(download, &DownloadRegisterEntry::progressChanged);
        QSignalSpy ready(download, &DownloadRegisterEntry::ready);
        download->startDownload();
        QVERIFY(ready.wait(transferTimeoutMs));
        const QList<double> reported = doubles(progress);
        QVERIFY(!reported.isEmpty());
        QVERIFY(
            std::all_of(reported.begin(), reported.end(), [](double p) { return p == VXDownloader::unknownProgress; }));
        QCOMPARE(readFile(download->filePath), plain);
    }

    void hostileNamesStayInTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored"); // empty: the checksum in hex
        // Only the last path segment of the name is kept. "../.." leaves no usable segment, so the
        // checksum in hex becomes the file name.
        QTest::newRow("climbing") << u"../../x"_qs << u"x"_qs;
        QTest::newRow("mixed separators") << u"a/b\\c"_qs << u"c"_qs;
        QTest::newRow("absolute") << u"/tmp/abs.txt"_qs << u"abs.txt"_qs;
        QTest::newRow("only dots") << u"../.."_qs << QString();
    }

    void hostileNamesStayInTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        const QByteArray plain = randomBytes(70'000);
        const QByteArray key = randomBytes(32);
        const QByteArray nonce = randomBytes(8);
        const QByteArray checksum = sha256(plain);
        // The identifier comes from the checksum, so every row stores its own object.
        const QString id = putSealedObject(QString::fromLatin1(checksum.left(8).toHex()), plain, key, nonce);
        DownloadRegisterEntry* download = DownloadRegister::instance().getFile(id, name, checksum, key, nonce);
        QSignalSpy ready(download, &DownloadRegisterEntry::ready);
        download->startDownload();
        QVERIFY(ready.wait(transferTimeoutMs));
        const QString expected = stored.isEmpty() ? QString::fromLatin1(checksum.toHex()) : stored;
        QCOMPARE(download->filePath, QDir(folderOf(checksum)).filePath(expected));
        // The file's parent is the checksum folder itself: no segment of the name escaped it.
        QCOMPARE(QFileInfo(download->filePath).absolutePath(), folderOf(checksum));
        QCOMPARE(readFile(download->filePath), plain);
    }

    void entriesAreSharedByChecksumAndStartOnce()
    {
        const QByteArray plain = randomBytes(200'000);
        const QByteArray key = randomBytes(32);
        const QByteArray nonce = randomBytes(8);
        const QByteArray checksum = sha256(plain);
        const QString id = putSealedObject(u"shared"_qs, plain, key, nonce);
        // Both calls give the same checksum, so the second returns the first entry even though its
        // identifier and name differ.
        DownloadRegisterEntry* first = DownloadRegister::instance().getFile(id, u"shared.bin"_qs, checksum, key, nonce);
        DownloadRegisterEntry* second
            = DownloadRegister::instance().getFile(u"other"_qs, u"forwarded.bin"_qs, checksum, key, nonce);
        QCOMPARE(second, first);
        // One entry in total, which relies on prepareTest leaving the register empty before this
        // test.
        QCOMPARE(DownloadRegister::instance().size(), 1);
        QCOMPARE(first->workerName, QString::fromLatin1(checksum.toHex()));

        QSignalSpy requested(first, &DownloadRegisterEntry::downloadRequested);
        QSignalSpy ready(first, &DownloadRegisterEntry::ready);
        first->startDownload();
        second->startDownload(); // already downloading: repeats the progress only
        QVERIFY(ready.wait(transferTimeoutMs));
        // Two startDownload calls, but only one download request.
        QCOMPARE(requested.size(), 1);
        QCOMPARE(first->listenerCount(), 1);

        // A tile that subscribes later is told at once.
        ready.clear();
        // An entry that is already ready emits `ready` again on request, so a late subscriber
        // learns of the file.
        second->startDownload();
        QVERIFY(ready.wait(transferTimeoutMs));
        QCOMPARE(readFile(first->filePath), plain);
    }

    void stopThenRestartRewritesTheFile()
    {
        const QByteArray plain = randomBytes(1024 * 1024 + 7);
        const QByteArray key = randomBytes(32);
        const QByteArray nonce = randomBytes(8);
        const QString id = putSealedObject(u"restart"_qs, plain, key, nonce);
        // A larger file with the same name is placed first. The download must replace it, not
        // append to it or take it as done.
        QVERIFY(writeFile(QDir(folderOf(sha256(plain))).filePath(u"restart.bin"_qs), randomBytes(3 * 1024 * 1024)));
        DownloadRegisterEntry* download
            = DownloadRegister::instance().getFile(id, u"restart.bin"_qs, sha256(plain), key, nonce);
        QSignalSpy error(download, &DownloadRegisterEntry::error);
        QSignalSpy ready(download, &DownloadRegisterEntry::ready);
        download->startDownload();
        // Stopped at once: the attempt ends with `error`, not `ready`.
        download->stopDownload();
        QVERIFY(!download->isDownloading);
        QVERIFY(error.wait(transferTimeoutMs));
        QVERIFY(ready.isEmpty());

        // A new start after a stop downloads again and overwrites the stale 3 MiB file with the
        // real 1 MiB + 7 bytes.
        download->startDownload();
        QVERIFY(ready.wait(transferTimeoutMs));
        QCOMPARE(readFile(download->filePath), plain);
        // A ready entry stays ready.
        download->stopDownload();
        QVERIFY(download->isReady);
    }

    void toFileDataNeedsAFinishedUpload()
    {
        // A path with backslashes: fileName keeps only the part after the last one.
        UploadRegisterEntry entry(u"C:\\Users\\me\\holiday.jpg"_qs, 0, 10);
        QCOMPARE(entry.fileName, u"holiday.jpg"_qs);
        QCOMPARE(entry.key.size(), 32);
        QCOMPARE(entry.nonce.size(), 8);
        // A fresh entry already has a 32-byte key, an 8-byte nonce and a 16-character sealed name.
        QCOMPARE(entry.sealedName.size(), 16);
        QCOMPARE(entry.listenerCount(), 0);
        {
            QSignalSpy listening(&entry, &UploadRegisterEntry::failed);
            // A QSignalSpy is a connection, so it counts as a listener until the spy is destroyed
            // at the closing brace.
            QCOMPARE(entry.listenerCount(), 1);
        }
        QCOMPARE(entry.listenerCount(), 0);
        try {
            (void)entry.toFileData(std::nullopt, std::nullopt);
            QFAIL("no error");
        } catch (const UploadStateError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), u"UploadRegisterEntry is in invalid state 0"_qs);
        }
    }
};

// No GUI is needed here, so the test uses the GUI-less entry point.
QTEST_GUILESS_MAIN(TransferTest)
#include "tst_transfer.moc"
