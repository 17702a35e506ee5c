/*
 * Tests the media tile in two layers. The pure rules decideTile and downloadsWhenShown are checked
 * against tables of file descriptors and download snapshots, with no I/O. The other tests drive
 * MediaTileController against an object server run by ObjectServerWorld, which is started once for
 * the class, prepared before each test and stopped at the end. onServer seals plain bytes with a
 * FileKeystream under the descriptor's key and nonce and stores them there. Download progress
 * lives in DownloadRegister entries that tiles share, and OpenedFiles catches file opening so no
 * desktop application starts.
 */
#include "object_server_process.h"
#include "transfer_test_files.h"

#include "conversation/message_list_model.h"
#include "fakes/installation.h"
#include "fakes/log_capture.h"
#include "media/content_checks.h"
#include "media/media_tile_controller.h"
#include "rules/media_tile.h"
#include "session/master_controller.h"
#include "transfer/download_register.h"
#include "transfer/file_keystream.h"
#include "transfer/transfer_paths.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

#include <memory>

using namespace vexora;
using namespace vexora::testing;
using vexora::test::LogCapture;

// Both types become usable as QTest column types through this registration.
Q_DECLARE_METATYPE(vexora::FileData)
Q_DECLARE_METATYPE(vexora::DownloadSnapshot)

namespace {

// Upper bound for each wait on a download's ready or error signal.
constexpr int transferTimeoutMs = 60'000;

// A PNG of random pixels: as large as its pixels, since noise does not compress.
QByteArray noisePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // libsodium fills the whole pixel buffer, sizeInBytes including any row padding, so every
    // pixel is random.
    randombytes_buf(image.bits(), static_cast<size_t>(image.sizeInBytes()));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Searches the model's rows in order for the message by MessagePtr equality and returns -1 when it
// is not there.
int rowOf(const vexora::MessageListModel& model, const vexora::MessagePtr& message)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.messageAt(row) == message) {
            return row;
        }
    }
    return -1;
}

// With complete set, the checksum (32 bytes), key (32 bytes) and nonce (8 bytes) are filled with
// random bytes. Without it they stay unset, and the "incomplete descriptor" rows show that this
// stops the tile from offering a download. The media URL "object" is not a name onServer stores
// under.
vexora::FileData descriptor(int kind, const QString& name, qint64 size, bool complete = true)
{
    vexora::FileData file;
    file.fileType = kind;
    file.fileName = name;
    file.fileTotalSize = size;
    file.mediaUrl = u"object"_qs;
    if (complete) {
        file.fileChecksum = randomBytes(32);
        file.fileEncryptionKey = randomBytes(32);
        file.fileNonce = randomBytes(8);
    }
    return file;
}

// Records the files the tile hands to the desktop's default application.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Registering this object for the file scheme makes QDesktopServices::openUrl on a local file
    // call open() instead of launching an application. The destructor removes the handler so it
    // never points at a destroyed object.
    OpenedFiles() { QDesktopServices::setUrlHandler(u"file"_qs, this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(u"file"_qs); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

class TestMediaTile : public QObject {
    Q_OBJECT

private:
    ObjectServerWorld world_;
    test::Installation<ContentChecks> contentChecks_;

    // A descriptor of `plain` as the phone would send it, its sealed object on the server.
    vexora::FileData onServer(int kind, const QString& name, const QByteArray& plain)
    {
        vexora::FileData file = descriptor(kind, name, plain.size());
        // A random 8-byte name in hex, 16 characters, gives each stored object its own name on the
        // server.
        file.mediaUrl = QString::fromLatin1(randomBytes(8).toHex());
        // Downloads are checked against the checksum of the plain bytes.
        file.fileChecksum = QCryptographicHash::hash(plain, QCryptographicHash::Sha256);
        // The object is enciphered with the descriptor's own key and nonce, so a tile holding this
        // descriptor can decipher it.
        FileKeystream stream(*file.fileEncryptionKey, *file.fileNonce);
        // If the upload fails, a default FileData with an empty mediaUrl comes back, and the
        // callers check for that before going on.
        if (!world_.server().putObject(file.mediaUrl, stream.encipher(plain, true))) {
            return {};
        }
        return file;
    }

private slots:
    // 1023 bytes stay "1023 B", 1024 and 2048 show as "1 KB" and "2 KB", and 1572864, which is 1.5
    // × 1048576, shows as "1.50 MB". The idle status text puts the extension first, while the
    // detail text puts the size first with two spaces. Progress 42.9 shows as "42%" and -1 as
    // "0%". A photo on disk whose bytes are still Unchecked is not ready and takes no click, but a
    // document is ready without a check.
    void decisions_data()
    {
        QTest::addColumn<vexora::FileData>("file");
        QTest::addColumn<DownloadSnapshot>("download");
        QTest::addColumn<bool>("visual");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("ringIcon");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("detailText");
        QTest::addColumn<int>("click");
        using C = TileClick;
        const DownloadSnapshot idle;
        // Snapshots are built positionally; this one is not ready, is downloading, has progress
        // 42.9 and has no file path.
        const DownloadSnapshot downloading { false, true, 42.9, {} };
        const DownloadSnapshot ready { true, false, 100, u"/tmp/x"_qs, VisualContent::Matches };
        const DownloadSnapshot unchecked { true, false, 100, u"/tmp/x"_qs, VisualContent::Unchecked };
        const DownloadSnapshot notAPicture { true, false, 100, u"/tmp/x"_qs, VisualContent::Mismatch };
        // Only notEnoughSpace is set, so the snapshot is otherwise idle; both texts then read "Not
        // enough space" while a click still offers the download.
        DownloadSnapshot noRoom;
        noRoom.notEnoughSpace = true;
        QTest::newRow("photo, idle") << descriptor(0, u"cat.jpg"_qs, 1572864) << idle << true << false
                                     << int(icons::Download) << u"JPG 1.50 MB"_qs << u"1.50 MB  JPG"_qs
                                     << int(C::StartDownload);
        QTest::newRow("photo, downloading")
            << descriptor(0, u"cat.jpg"_qs, 1572864) << downloading << true << false << int(icons::Close) << u"42%"_qs
            << u"1.50 MB  JPG"_qs << int(C::StopDownload);
        QTest::newRow("unknown length") << descriptor(1, u"a.mp4"_qs, 10) << DownloadSnapshot { false, true, -1, {} }
                                        << true << false << int(icons::Close) << u"0%"_qs << u"10 B  MP4"_qs
                                        << int(C::StopDownload);
        QTest::newRow("photo, ready") << descriptor(0, u"cat.jpg"_qs, 1024) << ready << true << true
                                      << int(icons::Download) << QString() << u"1 KB  JPG"_qs << int(C::Open);
        QTest::newRow("photo on disk, bytes not yet checked")
            << descriptor(0, u"cat.jpg"_qs, 1024) << unchecked << true << false << int(icons::Download)
            << u"JPG 1 KB"_qs << u"1 KB  JPG"_qs << int(C::None);
        QTest::newRow("photo whose bytes are no picture")
            << descriptor(0, u"cat.jpg"_qs, 1024) << notAPicture << false << true << int(icons::Download) << QString()
            << u"1 KB  JPG"_qs << int(C::Open);
        QTest::newRow("video whose bytes are no video")
            << descriptor(1, u"clip.mp4"_qs, 1024) << notAPicture << false << true << int(icons::Download) << QString()
            << u"1 KB  MP4"_qs << int(C::Open);
        QTest::newRow("document needs no check")
            << descriptor(4, u"notes.txt"_qs, 2048) << unchecked << false << true << int(icons::Download) << QString()
            << u"2 KB  TXT"_qs << int(C::Open);
        // Ready with an empty file path counts as not ready and offers the download again.
        QTest::newRow("ready without a file is not ready")
            << descriptor(0, u"cat.jpg"_qs, 1024) << DownloadSnapshot { true, false, 100, {} } << true << false
            << int(icons::Download) << u"JPG 1 KB"_qs << u"1 KB  JPG"_qs << int(C::StartDownload);
        QTest::newRow("pdf, idle") << descriptor(3, u"report.pdf"_qs, 1023) << idle << false << false
                                   << int(icons::Download) << u"PDF 1023 B"_qs << u"1023 B  PDF"_qs
                                   << int(C::StartDownload);
        QTest::newRow("incomplete descriptor")
            << descriptor(3, u"report.pdf"_qs, 5, false) << idle << false << false << int(icons::Download)
            << u"PDF 5 B"_qs << u"5 B  PDF"_qs << int(C::None);
        QTest::newRow("document, ready") << descriptor(4, u"notes.txt"_qs, 2048) << ready << false << true
                                         << int(icons::Download) << QString() << u"2 KB  TXT"_qs << int(C::Open);
        QTest::newRow("no room for it") << descriptor(3, u"report.pdf"_qs, 1023) << noRoom << false << false
                                        << int(icons::Download) << u"Not enough space"_qs << u"Not enough space"_qs
                                        << int(C::StartDownload);
    }

    void decisions()
    {
        QFETCH(vexora::FileData, file);
        QFETCH(DownloadSnapshot, download);
        const TileView view = decideTile(file, download);
        QTEST(view.visual, "visual");
        QTEST(view.ready, "ready");
        // Ring icon and status text are compared only for rows that are not ready; ready rows
        // carry Download and an empty string as fillers.
        QTEST(view.ready ? int(icons::Download) : int(view.ringIcon), "ringIcon");
        QTEST(view.ready ? QString() : view.statusText, "statusText");
        QTEST(view.detailText, "detailText");
        QTEST(int(view.click), "click");
    }

    void readyFormsAndNames()
    {
        const DownloadSnapshot ready { true, false, 100, u"/tmp/x"_qs, VisualContent::Matches };
        vexora::FileData video = descriptor(1, u"clip.mp4"_qs, 10);
        QCOMPARE(decideTile(video, ready).playColor, QColor(0xFFEEEEEE)); // no preview: very light grey
        // Three bytes of thumbnail are enough for the tile to treat the video as having a preview
        // and darken its play mark.
        video.thumbnail = QByteArray("png");
        const TileView withPreview = decideTile(video, ready);
        QVERIFY(withPreview.showsPlay && !withPreview.showsImage);
        QCOMPARE(withPreview.playColor, QColor(0xFF9E9E9E));
        QVERIFY(decideTile(descriptor(0, u"a.png"_qs, 1), ready).showsImage);
        // Bytes of another kind: a plain file row, with neither picture nor play mark.
        const TileView mismatch
            = decideTile(descriptor(0, u"a.png"_qs, 1), { true, false, 100, u"/tmp/x"_qs, VisualContent::Mismatch });
        QVERIFY(!mismatch.visual && !mismatch.showsImage && !mismatch.showsPlay);
        QCOMPARE(mismatch.kindIcon.icon, icons::File);
        // A hostile name is shown shortened and without its path or control characters.
        const TileView row = decideTile(descriptor(4, u"../../x/\u202Eevil\nname-that-goes-on-and-on.mov"_qs, 1), {});
        // The path "../../x/" is dropped, U+202E is removed, the newline becomes U+FFFD, and only
        // the first 20 characters are kept before "...".
        QCOMPARE(row.nameText, u"evil\uFFFDname-that-goes-..."_qs);
        // The kind icon follows the ".mov" extension, not fileType 4.
        QCOMPARE(row.kindIcon.icon, icons::PlayCircle);
    }

    // Only fileType 0 and 2 with a complete descriptor and an idle snapshot start on their own; a
    // running or finished download is not started again.
    void downloadsWhenShownOnlyForPhotosAndAudioItems_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<DownloadSnapshot>("download");
        QTest::addColumn<bool>("starts");
        QTest::newRow("photo") << 0 << true << DownloadSnapshot {} << true;
        QTest::newRow("audio item") << 2 << true << DownloadSnapshot {} << true;
        QTest::newRow("video waits") << 1 << true << DownloadSnapshot {} << false;
        QTest::newRow("pdf waits") << 3 << true << DownloadSnapshot {} << false;
        QTest::newRow("incomplete photo") << 0 << false << DownloadSnapshot {} << false;
        QTest::newRow("photo downloading") << 0 << true << DownloadSnapshot { false, true, 3, {} } << false;
        QTest::newRow("photo ready") << 0 << true << DownloadSnapshot { true, false, 100, u"/x"_qs } << false;
    }

    void downloadsWhenShownOnlyForPhotosAndAudioItems()
    {
        QFETCH(int, kind);
        QFETCH(bool, complete);
        QFETCH(DownloadSnapshot, download);
        QTEST(downloadsWhenShown(descriptor(kind, u"a.bin"_qs, 1, complete), download), "starts");
    }

    // --- Against phone-sim's object server ---

    void initTestCase() { QVERIFY2(world_.start(), qPrintable(world_.error())); }

    // Runs before each test so every test meets the server in a prepared state.
    void init() { world_.prepareTest(); }

    void cleanupTestCase() { world_.stop(); }

    void photoDownloadsWhenShownAndOutlivesItsTile()
    {
        const QByteArray plain = noisePicture(1000, 800);
        // 1000 × 800 RGB32 pixels are 3,200,000 bytes raw; the check confirms the PNG stayed above
        // 2 MiB.
        QVERIFY(plain.size() > 2 * 1024 * 1024);
        const vexora::FileData photo = onServer(0, u"holiday.jpg"_qs, plain);
        QVERIFY(!photo.mediaUrl.isEmpty());

        auto first = std::make_unique<MediaTileController>();
        first->setFileData(photo);
        DownloadRegisterEntry* entry = first->entry();
        // Setting a complete photo descriptor starts its download at once and yields a register
        // entry.
        QVERIFY(entry && entry->isDownloading);
        // The spy is attached before the first tile is destroyed, so it listens on the entry that
        // outlives that tile.
        QSignalSpy ready(entry, &DownloadRegisterEntry::ready);
        first.reset(); // scrolled away: the download goes on

        MediaTileController second;
        second.setFileData(photo);
        // A second tile for the same descriptor gets the same entry instead of starting a new
        // download.
        QCOMPARE(second.entry(), entry);
        QVERIFY(ready.wait(transferTimeoutMs));
        // QTRY_VERIFY polls because the tile may update after the spy has already seen the ready
        // signal.
        QTRY_VERIFY(second.ready());
        QVERIFY(second.showsImage());
        QFile file(entry->filePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file on disk must equal the plain bytes, so deciphering and the checksum comparison
        // both succeeded.
        QCOMPARE(file.readAll(), plain);
        QCOMPARE(second.imageSource(), QUrl::fromLocalFile(entry->filePath).toString());

        OpenedFiles opened;
        QSignalSpy viewing(&second, &MediaTileController::viewRequested);
        second.activate(); // a photo's click goes to the viewer
        QCOMPARE(viewing.size(), 1);
        QVERIFY(opened.urls.isEmpty());
        // Goes through QDesktopServices, so the OpenedFiles handler records exactly one file URL.
        second.openWithDefaultApplication();
        QCOMPARE(opened.urls, QList<QUrl> { QUrl::fromLocalFile(entry->filePath) });
    }

    void photoThatIsNoPictureBecomesAFileRow()
    {
        // About 20 KB of HTML is stored under a .jpg name and the photo type; after download the
        // content check finds it is no picture.
        const QByteArray errorPage = "<html><body>404 Not Found" + QByteArray(20 * 1024, ' ') + "</body></html>";
        const vexora::FileData photo = onServer(0, u"cat.jpg"_qs, errorPage);
        MediaTileController tile;
        tile.setFileData(photo);
        QSignalSpy ready(tile.entry(), &DownloadRegisterEntry::ready);
        QVERIFY(ready.wait(transferTimeoutMs));
        QTRY_VERIFY(tile.ready());
        QVERIFY(!tile.visual() && !tile.showsImage());
        QVERIFY(tile.imageSource().isEmpty());
        QCOMPARE(tile.view().kindIcon.icon, icons::File);
    }

    void runnableFileOpensOnlyAfterTheWarning()
    {
        // A shell script is stored under a .txt name and the document type; the first activate
        // only starts its download, since a document waits for a click.
        const vexora::FileData script = onServer(4, u"notes.txt"_qs, "#!/bin/sh\necho hello\n");
        MediaTileController tile;
        tile.setFileData(script);
        tile.activate();
        QSignalSpy ready(tile.entry(), &DownloadRegisterEntry::ready);
        QVERIFY(ready.wait(transferTimeoutMs));
        QTRY_VERIFY(tile.ready());

        OpenedFiles opened;
        QSignalSpy asking(&tile, &MediaTileController::confirmingOpenChanged);
        tile.activate();
        // Once the file is downloaded, activating asks for confirmation instead of opening it.
        QVERIFY(tile.confirmingOpen());
        QCOMPARE(tile.runRiskText(), u"This file can run programs on your computer"_qs);
        tile.cancelOpen();
        QVERIFY(!tile.confirmingOpen());
        QVERIFY(opened.urls.isEmpty());

        tile.activate();
        tile.openAnyway();
        QVERIFY(!tile.confirmingOpen());
        // Four changes are expected: on, off by cancelOpen, on again, and off by openAnyway.
        QCOMPARE(asking.size(), 4);
        QCOMPARE(opened.urls, QList<QUrl> { QUrl::fromLocalFile(tile.entry()->filePath) });
    }

    void deletedFileGoesBackToNotReadyAndDownloadsAgain()
    {
        const QByteArray plain = randomBytes(1000);
        const vexora::FileData pdf = onServer(3, u"report.pdf"_qs, plain);
        MediaTileController tile;
        tile.setFileData(pdf);
        QVERIFY(!tile.entry()->isDownloading); // a PDF waits for its click
        tile.activate();
        QSignalSpy ready(tile.entry(), &DownloadRegisterEntry::ready);
        QVERIFY(ready.wait(transferTimeoutMs));
        QTRY_VERIFY(tile.ready());

        // Removing the downloaded file leaves the register entry behind, and a tile built
        // afterwards must notice that the file is gone.
        QVERIFY(QFile::remove(tile.entry()->filePath));
        MediaTileController again; // drawn anew after the file went
        again.setFileData(pdf);
        QVERIFY(!again.ready());
        QCOMPARE(again.view().click, TileClick::StartDownload);
        OpenedFiles opened;
        again.activate(); // downloads, does not open a missing file
        QVERIFY(opened.urls.isEmpty());
        // The wait uses the first tile's spy, so it passes only if the new download reports
        // through the same register entry.
        QVERIFY(ready.wait(transferTimeoutMs));
        QTRY_VERIFY(again.ready());
        QVERIFY(QFile::exists(again.entry()->filePath));
    }

    // The server answers with the object's valid sealed bytes but an error status: only the status
    // check can stop it, and the tile offers the download again.
    void failedDownloadOffersTheDownloadAgain()
    {
        vexora::FileData photo = onServer(0, u"gone.jpg"_qs, randomBytes(1000));
        QVERIFY(!photo.mediaUrl.isEmpty());
        photo.mediaUrl = u"status-503-"_qs + photo.mediaUrl;
        LogCapture log;
        MediaTileController tile;
        tile.setFileData(photo);
        QSignalSpy error(tile.entry(), &DownloadRegisterEntry::error);
        QVERIFY(error.wait(transferTimeoutMs));
        // The log line shows that the 503 status, not the bytes, ended the download.
        QVERIFY(log.contains(u"Download failed: status 503"_qs));
        // The tile returns to the download icon once the error has been handled, which may take
        // another pass of the event loop.
        QTRY_COMPARE(tile.view().ringIcon, icons::Download);
        QCOMPARE(tile.view().click, TileClick::StartDownload);
        QVERIFY(!tile.ready());
        // No file, partial or complete, is left at the entry's path.
        QVERIFY(!QFile::exists(tile.entry()->filePath));
    }

    void photoLargerThanTheFreeSpaceShowsNotEnoughSpace()
    {
        vexora::FileData photo = onServer(0, u"huge.jpg"_qs, randomBytes(1000));
        // The download folder is derived from the checksum, so the free space is measured where
        // this file would be stored.
        const QString folder = downloadFolderPath(*photo.fileChecksum);
        // The declared size is set 1 GiB above the free space while the stored object stays 1000
        // bytes, so only the declared size can trigger the refusal.
        photo.fileTotalSize = QStorageInfo(folder).bytesAvailable() + (qint64(1) << 30);
        MediaTileController tile;
        tile.setFileData(photo);
        QSignalSpy started(tile.entry(), &DownloadRegisterEntry::started);
        QTRY_COMPARE(tile.statusText(), u"Not enough space"_qs);
        QCOMPARE(tile.view().click, TileClick::StartDownload);
        // No download started, and the click still offers StartDownload so the user can retry
        // after freeing space.
        QVERIFY(started.isEmpty());
    }

    // A descriptor can change under the same row: its preview arrives later, or the phone sends
    // another file for the same message. The tile follows without being given its row again.
    void aDescriptorChangedInPlaceRedrawsTheTile()
    {
        const ConversationPtr chat = Conversation::findOrCreateContactBy(77, u"Zoe"_qs, std::nullopt);
        // Clears all conversations when the test ends, even if a check fails part way.
        const auto cleanUp = qScopeGuard([] { Conversation::clear(); });
        auto message = Message::create(QString(), 1000);
        message->isReceived = true;
        message->isFile = true;
        message->setUuid(u"phone-1"_qs);
        message->fileData = descriptor(4, u"first.txt"_qs, 10);
        chat->addOrUpdateMessage(message);
        MessageListModel model(chat);
        MediaTileController tile;
        tile.setMessages(&model);
        // The tile reads its descriptor through the model row here, not through setFileData.
        tile.setRow(rowOf(model, message));
        QCOMPARE(tile.nameText(), u"first.txt"_qs);
        QVERIFY(tile.thumbnailSource().isEmpty());

        QImage preview(4, 4, QImage::Format_RGB32);
        preview.fill(Qt::gray);
        QBuffer png;
        QVERIFY(png.open(QIODevice::WriteOnly) && preview.save(&png, "PNG"));
        // The descriptor is changed in place on the shared message, and notifyConversationChanged
        // is what makes the tile read it again.
        message->fileData->thumbnail = png.data();
        chat->notifyConversationChanged();
        QTRY_VERIFY(!tile.thumbnailSource().isEmpty());

        // Replacing the whole descriptor changes the name and drops the preview, since the new
        // descriptor has no thumbnail.
        message->fileData = descriptor(4, u"second.txt"_qs, 20);
        chat->notifyConversationChanged();
        QTRY_COMPARE(tile.nameText(), u"second.txt"_qs);
        QVERIFY(tile.thumbnailSource().isEmpty());

        QSignalSpy redrawn(&tile, &MediaTileController::changed);
        QSignalSpy listChanged(&model, &QAbstractItemModel::dataChanged);
        chat->notifyConversationChanged(); // nothing new: no row is announced
        QCoreApplication::processEvents();
        // processEvents lets any queued change be delivered before the count is read.
        QCOMPARE(listChanged.count(), 0);
        // A row announced for another reason (a new colour set redraws every row) with the same
        // descriptor leaves the tile as it is.
        emit model.dataChanged(model.index(0), model.index(model.rowCount() - 1));
        // The tile must emit no changed signal when the row's descriptor is unchanged.
        QCOMPARE(redrawn.count(), 0);
    }

    void incompleteDescriptorNeverDownloads()
    {
        MediaTileController tile;
        tile.setFileData(descriptor(0, u"a.jpg"_qs, 10, false));
        // An incomplete descriptor gets no register entry at all.
        QVERIFY(tile.entry() == nullptr);
        tile.activate();
        // Activating the tile adds nothing to the register either.
        QCOMPARE(DownloadRegister::instance().size(), 0);
        QVERIFY(!tile.ready());
    }
};

// QTEST_MAIN builds the application object that the QDesktopServices handlers and image work in
// these tests run under.
QTEST_MAIN(TestMediaTile)

#include "tst_media_tile.moc"
