/*
 * Drives ImageViewerController against a live conversation model. Each test adds messages through
 * the helpers: photos already on disk as a finished download leaves them, or enciphered objects on
 * a local object server. It then opens the viewer on one of them with openOn. The tests cover
 * walking between photos, following the list as it changes, downloading on show, zoom and pan in
 * an 800 × 600 viewport, keys, click-to-close, copying, refusing bytes that are no picture, and
 * opening through the tile's checks. The server runs once for the class, while init and cleanup
 * give each test a fresh chat and model.
 */
#include "object_server_process.h"
#include "transfer_test_files.h"

#include "conversation/message_list_model.h"
#include "fakes/installation.h"
#include "media/content_checks.h"
#include "media/image_viewer_controller.h"
#include "model/conversation.h"
#include "rules/file_kinds.h"
#include "rules/time_texts.h"
#include "transfer/download_register.h"
#include "transfer/file_keystream.h"
#include "transfer/transfer_paths.h"

#include <QBuffer>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace vexora;
using namespace vexora::testing;

namespace {

// Allowance for a download through the object server, far above the default QTRY wait.
constexpr int transferTimeoutMs = 60'000;

// Encodes a solid-colour PNG; the colour lets the clipboard test check a pixel.
QByteArray png(int width, int height, QColor colour = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a descriptor for plain bytes. The checksum is their SHA-256; the server name (16 hex
// digits from 8 random bytes), the 32-byte key and the 8-byte nonce are random, so no two calls
// share an object.
vexora::FileData descriptor(const QString& name, const QByteArray& plain, int kind = PhotoKind)
{
    vexora::FileData file;
    file.fileType = kind;
    file.fileName = name;
    file.fileTotalSize = plain.size();
    file.mediaUrl = QString::fromLatin1(randomBytes(8).toHex());
    file.fileChecksum = QCryptographicHash::hash(plain, QCryptographicHash::Sha256);
    file.fileEncryptionKey = randomBytes(32);
    file.fileNonce = randomBytes(8);
    return file;
}

// Records the files handed to the desktop's default application.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Routes every file: URL given to QDesktopServices::openUrl to the open slot, which is named
    // by string and so must stay a slot; the destructor removes the handler again.
    OpenedFiles() { QDesktopServices::setUrlHandler(u"file"_qs, this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(u"file"_qs); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

class TestImageViewer : public QObject {
    Q_OBJECT

private:
    ObjectServerWorld world_;
    test::Installation<ContentChecks> contentChecks_;
    ConversationPtr chat_;
    std::unique_ptr<MessageListModel> model_;
    // Each message takes a time 60'000 later than the last, so creation order and list order
    // agree.
    qint64 nextTime_ = 1'700'000'000'000;

    // Every message is received and gets a random uuid; notifying the change lets the model and an
    // open viewer pick it up, and tests override fields afterwards when needed.
    MessagePtr addMessage(const QString& text, const std::optional<vexora::FileData>& file = std::nullopt)
    {
        auto message = Message::create(text, nextTime_ += 60'000);
        message->isReceived = true;
        message->setUuid(QString::fromLatin1(randomBytes(8).toHex()));
        if (file) {
            message->isFile = true;
            message->fileData = *file;
        }
        chat_->addOrUpdateMessage(message);
        chat_->notifyConversationChanged();
        return message;
    }

    // A received photo whose file is already downloaded, as a finished download leaves it.
    MessagePtr addReadyPhoto(const QString& name, const QByteArray& plain, const QString& caption = {})
    {
        vexora::FileData file = descriptor(name, plain);
        if (!caption.isEmpty()) {
            file.caption = caption;
        }
        DownloadRegisterEntry* entry = DownloadRegister::instance().getFile(file);
        QFile saved(QDir(downloadFolderPath(entry->checksum)).filePath(downloadFileName(name, entry->checksum)));
        // qFatal instead of QVERIFY, whose bare return cannot leave a function that returns a
        // MessagePtr.
        if (!saved.open(QIODevice::WriteOnly) || saved.write(plain) != plain.size()) {
            qFatal("cannot write the downloaded file");
        }
        entry->filePath = saved.fileName();
        entry->isReady = true;
        return addMessage(QString(), file);
    }

    // The photo's sealed object on the server; nothing downloaded yet.
    MessagePtr addPhotoOnServer(const QString& name, const QByteArray& plain)
    {
        const vexora::FileData file = descriptor(name, plain);
        // Enciphers the plain bytes with the descriptor's own key and nonce and stores them under
        // its mediaUrl, where showing the photo fetches them.
        FileKeystream stream(*file.fileEncryptionKey, *file.fileNonce);
        if (!world_.server().putObject(file.mediaUrl, stream.encipher(plain, true))) {
            qFatal("cannot put the object");
        }
        return addMessage(QString(), file);
    }

    // Refreshes the model so rows added since its creation exist, fixes the viewport at 800 × 600,
    // which every expected scale below assumes, and shows the row holding the message.
    void openOn(ImageViewerController& viewer, const MessagePtr& message)
    {
        model_->refresh();
        viewer.setMessages(model_.get());
        viewer.setChatName(u"Zoe"_qs);
        viewer.setViewportWidth(800);
        viewer.setViewportHeight(600);
        viewer.showRow(model_->rowOf(message->globalID()));
    }

private slots:
    // Starts the server once for all tests, reporting its error on failure.
    void initTestCase() { QVERIFY2(world_.start(), qPrintable(world_.error())); }
    void cleanupTestCase() { world_.stop(); }

    void init()
    {
        world_.prepareTest();
        // The contact's name matches the chat name openOn sets, so received photos read Zoe as
        // sender.
        chat_ = Conversation::findOrCreateContactBy(77, u"Zoe"_qs, std::nullopt);
        model_ = std::make_unique<MessageListModel>(chat_);
    }

    void cleanup()
    {
        // The model goes before the chat it watches, then the shared conversation state is
        // cleared.
        model_.reset();
        chat_.reset();
        Conversation::clear();
    }

    void walksThePhotosOldestFirstAndStopsAtTheEnds()
    {
        // Six messages but three photos: the text and the video are skipped, so the second photo
        // sits at position 1 of 3.
        const MessagePtr first = addReadyPhoto(u"first.png"_qs, png(40, 30), u"the <b>first</b>"_qs);
        addMessage(u"no photo here"_qs);
        addMessage(QString(), descriptor(u"clip.mp4"_qs, "video bytes", VideoKind));
        const MessagePtr second = addReadyPhoto(u"second.png"_qs, png(50, 30));
        // Marked as sent, so its sender reads You instead of the chat name.
        second->isReceived = false;
        const MessagePtr third = addReadyPhoto(u"third.png"_qs, png(60, 30));

        ImageViewerController viewer;
        openOn(viewer, second);
        QCOMPARE(viewer.count(), 3);
        QCOMPARE(viewer.position(), 1);
        QCOMPARE(viewer.senderText(), u"You"_qs);
        QVERIFY(viewer.hasPrevious() && viewer.hasNext());

        viewer.showPrevious();
        QCOMPARE(viewer.position(), 0);
        QCOMPARE(viewer.senderText(), u"Zoe"_qs);
        // The caption comes back as given, markup included.
        QCOMPARE(viewer.captionText(), u"the <b>first</b>"_qs);
        QCOMPARE(viewer.timeText(), bubbleTimeText(first->creationTime).trimmed());
        QCOMPARE(viewer.fileName(), u"first.png"_qs);
        QTRY_COMPARE(viewer.imageSize(), QSize(40, 30));
        viewer.showPrevious(); // the oldest: stays
        QCOMPARE(viewer.position(), 0);
        QVERIFY(!viewer.hasPrevious());

        viewer.showNext();
        viewer.showNext();
        viewer.showNext(); // the newest: stays
        QCOMPARE(viewer.position(), 2);
        QVERIFY(!viewer.hasNext());
        QTRY_COMPARE(viewer.imageSize(), QSize(60, 30));
        QCOMPARE(viewer.captionText(), QString());
        QVERIFY(viewer.imageSource().endsWith(u".png"_qs));
    }

    void aRowWithoutAPhotoShowsNothing()
    {
        // Opened on a text row, the viewer holds no photo at all, position -1 and count 0, though
        // the chat has one.
        const MessagePtr text = addMessage(u"hello"_qs);
        addReadyPhoto(u"a.png"_qs, png(10, 10));
        ImageViewerController viewer;
        openOn(viewer, text);
        QCOMPARE(viewer.position(), -1);
        QCOMPARE(viewer.count(), 0);
        QVERIFY(viewer.senderText().isEmpty() && viewer.imageSource().isEmpty());
    }

    // New messages move every row; a photo taken back leaves its place to its neighbour.
    void followsTheListWhileOpen()
    {
        const MessagePtr older = addReadyPhoto(u"older.png"_qs, png(400, 300));
        const MessagePtr shown = addReadyPhoto(u"shown.png"_qs, png(1600, 1200));
        ImageViewerController viewer;
        openOn(viewer, shown);
        // 1600 × 1200 fits 800 × 600 at 0.5, so one zoom step lands above that.
        QTRY_COMPARE(viewer.imageSize(), QSize(1600, 1200));
        viewer.zoomIn();
        const double zoomed = viewer.scale();
        QVERIFY(zoomed > 0.5);

        addMessage(u"a newer text"_qs);
        const MessagePtr newest = addReadyPhoto(u"newest.png"_qs, png(20, 20));
        // Both new messages are newer, so the shown photo keeps position 1 of 3 and its zoom.
        QTRY_COMPARE(viewer.count(), 3);
        QCOMPARE(viewer.position(), 1);
        QCOMPARE(viewer.fileName(), u"shown.png"_qs);
        QCOMPARE(viewer.scale(), zoomed); // still the same photo: its zoom stays

        // Removing the shown photo moves the viewer to its newer neighbour in the same place; at
        // 20 × 20 that one fits at 1, not enlarged.
        chat_->removeMessage(*shown);
        chat_->notifyConversationChanged();
        QTRY_COMPARE(viewer.count(), 2);
        QCOMPARE(viewer.fileName(), u"newest.png"_qs);
        QTRY_COMPARE(viewer.imageSize(), QSize(20, 20));
        QCOMPARE(viewer.scale(), 1.0); // another photo starts at fit
        Q_UNUSED(older);
        Q_UNUSED(newest);
    }

    void aPhotoNotYetDownloadedDownloadsWhenShown()
    {
        const QByteArray plain = png(1200, 900, Qt::darkRed);
        const MessagePtr photo = addPhotoOnServer(u"remote.png"_qs, plain);
        ImageViewerController viewer;
        openOn(viewer, photo);
        // Showing the row starts the download at once; until it finishes there is no source and
        // the tile is not ready.
        QVERIFY(viewer.tile()->entry() && viewer.tile()->entry()->isDownloading);
        QVERIFY(viewer.imageSource().isEmpty());
        QVERIFY(!viewer.tile()->ready());
        QTRY_VERIFY_WITH_TIMEOUT(viewer.tile()->showsImage(), transferTimeoutMs);
        QCOMPARE(viewer.imageSize(), QSize(1200, 900));
        // 1200 × 900 fits 800 × 600 at 2/3 on both axes, so the fit decode is 800 × 600.
        QCOMPARE(viewer.scale(), 600.0 / 900.0); // fitted once measured
        QCOMPARE(viewer.fitDecodeSize(), QSize(800, 600));
        QVERIFY(!viewer.filePath().isEmpty());
    }

    void zoomFollowsTheRulesAndTheViewport()
    {
        const MessagePtr photo = addReadyPhoto(u"wide.png"_qs, png(1600, 800));
        ImageViewerController viewer;
        openOn(viewer, photo);
        // 1600 × 800 fits at min(0.5, 0.75) = 0.5, drawn 800 × 400 and centred at y = (600 − 400)
        // / 2 = 100.
        QTRY_COMPARE(viewer.scale(), 0.5);
        QCOMPARE(viewer.imageY(), 100.0);
        QCOMPARE(viewer.zoomText(), u"50 %"_qs);

        // 120 is one wheel notch, taking the scale by 1.25 from 0.5 to 0.625 around x = 0.
        viewer.wheel(120, 0, 300); // one notch at the left edge: the edge stays put
        QCOMPARE(viewer.scale(), 0.625);
        QCOMPARE(viewer.imageX(), 0.0);
        viewer.panBy(-1000, 0);
        // At 0.625 the photo is 1000 wide, so panning far left stops at 800 − 1000 = −200.
        QCOMPARE(viewer.imageX(), 800 - 1600 * 0.625);

        viewer.showActualSize();
        QCOMPARE(viewer.scale(), 1.0);
        QCOMPARE(viewer.detailDecodeSize(), QSize(1600, 800));
        QVERIFY(viewer.showsDetail());
        viewer.setViewportWidth(400); // zoomed: the view is only clamped
        QCOMPARE(viewer.scale(), 1.0);

        viewer.fit();
        // Fitting the 400-wide viewport gives 400 / 1600 = 0.25; when the width returns to 800 the
        // fitted view refits to 0.5.
        QCOMPARE(viewer.scale(), 0.25);
        viewer.setViewportWidth(800); // fitted: fits again
        QCOMPARE(viewer.scale(), 0.5);
        QCOMPARE(viewer.detailDecodeSize(), QSize(1600, 800)); // a larger decode is kept
    }

    void keys_data()
    {
        // Each row gives a key, its modifiers, whether keyPressed reports it handled, and the
        // scale and position afterwards.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("position");
        const int ctrl = Qt::ControlModifier;
        // A 1600 × 800 photo fits 800 × 600 at 0.5; the second of three photos is shown.
        QTest::newRow("Ctrl+plus") << int(Qt::Key_Plus) << ctrl << true << 0.625 << 1;
        QTest::newRow("Ctrl+= (plus without Shift)") << int(Qt::Key_Equal) << ctrl << true << 0.625 << 1;
        QTest::newRow("Ctrl+plus on the keypad")
            << int(Qt::Key_Plus) << (ctrl | int(Qt::KeypadModifier)) << true << 0.625 << 1;
        // Zooming out never goes below fit, yet the key still counts as handled.
        QTest::newRow("Ctrl+minus at fit") << int(Qt::Key_Minus) << ctrl << true << 0.5 << 1;
        QTest::newRow("1: 100 %") << int(Qt::Key_1) << 0 << true << 1.0 << 1;
        QTest::newRow("Left") << int(Qt::Key_Left) << 0 << true << 1.0 << 0;
        QTest::newRow("Right") << int(Qt::Key_Right) << 0 << true << 1.0 << 2;
        // Keys the viewer does not take return false and leave scale and position as they were.
        QTest::newRow("plus alone is no zoom") << int(Qt::Key_Plus) << 0 << false << 0.5 << 1;
        QTest::newRow("Ctrl+1 is not 100 %") << int(Qt::Key_1) << ctrl << false << 0.5 << 1;
        QTest::newRow("Escape is the popup's") << int(Qt::Key_Escape) << 0 << false << 0.5 << 1;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, handled);
        QFETCH(double, scale);
        QFETCH(int, position);
        // Added oldest first, so wide.png sits at position 1 between the other two.
        addReadyPhoto(u"small.png"_qs, png(20, 20));
        const MessagePtr wide = addReadyPhoto(u"wide.png"_qs, png(1600, 800));
        addReadyPhoto(u"tiny.png"_qs, png(10, 10));
        ImageViewerController viewer;
        openOn(viewer, wide);
        QTRY_COMPARE(viewer.scale(), 0.5);
        QCOMPARE(viewer.keyPressed(key, modifiers), handled);
        QCOMPARE(viewer.scale(), scale); // another photo: 20 × 20 and 10 × 10 fit at 1
        QCOMPARE(viewer.position(), position);
    }

    void aClickClosesOnlyBesideThePhoto()
    {
        const MessagePtr wide = addReadyPhoto(u"wide.png"_qs, png(1600, 800));
        ImageViewerController viewer;
        openOn(viewer, wide);
        QTRY_COMPARE(viewer.scale(), 0.5); // drawn from y 100 to 500
        QVERIFY(!viewer.closesOnClickAt(400, 300));
        QVERIFY(viewer.closesOnClickAt(400, 50));
        QVERIFY(viewer.closesOnClickAt(400, 550));
    }

    void copyPutsTheDecodedPhotoOnTheClipboard()
    {
        const MessagePtr photo = addReadyPhoto(u"copy.png"_qs, png(300, 200, Qt::yellow));
        ImageViewerController viewer;
        openOn(viewer, photo);
        QTRY_VERIFY(viewer.tile()->showsImage());
        QSignalSpy copied(&viewer, &ImageViewerController::imageCopied);
        // Copying finishes asynchronously: copying() is true at once and imageCopied ends it.
        viewer.copyImage();
        QVERIFY(viewer.copying());
        QVERIFY(copied.wait());
        QVERIFY(!viewer.copying());
        const QImage onClipboard = QGuiApplication::clipboard()->image();
        // The clipboard holds the decoded 300 × 200 photo in its own colour.
        QCOMPARE(onClipboard.size(), QSize(300, 200));
        QCOMPARE(onClipboard.pixelColor(10, 10), QColor(Qt::yellow));
    }

    // Bytes that are no picture are never shown, measured or copied as one.
    void aPhotoThatIsNoPictureIsNotShown()
    {
        // HTML bytes behind a .png name: the file is ready, yet the tile finds no visual, so there
        // is no source, no size and no copy.
        const MessagePtr fake = addReadyPhoto(u"cat.png"_qs, "<html>not found</html>");
        ImageViewerController viewer;
        openOn(viewer, fake);
        QTRY_VERIFY(viewer.tile()->ready());
        QTRY_VERIFY(!viewer.tile()->visual());
        QVERIFY(viewer.imageSource().isEmpty());
        QCOMPARE(viewer.imageSize(), QSize());
        QGuiApplication::clipboard()->clear();
        viewer.copyImage();
        QVERIFY(!viewer.copying());
    }

    void openGoesThroughTheTileChecks()
    {
        const MessagePtr plain = addReadyPhoto(u"plain.png"_qs, png(10, 10));
        const MessagePtr runnable = addReadyPhoto(u"setup.exe.png"_qs, png(12, 10));
        ImageViewerController viewer;
        OpenedFiles opened;
        openOn(viewer, plain);
        QTRY_VERIFY(viewer.tile()->showsImage());
        viewer.openWithDefaultApplication();
        // The handler received exactly the viewer's file as a local URL.
        QCOMPARE(opened.urls, QList<QUrl> { QUrl::fromLocalFile(viewer.filePath()) });

        viewer.showNext();
        QCOMPARE(viewer.fileName(), u"setup.exe.png"_qs);
        QTRY_VERIFY(viewer.tile()->showsImage());
        viewer.openWithDefaultApplication();
        // For this name the tile asks first: nothing is opened until openAnyway, which then opens
        // it.
        QVERIFY(viewer.tile()->confirmingOpen());
        QCOMPARE(opened.urls.size(), 1);
        viewer.tile()->openAnyway();
        QCOMPARE(opened.urls.size(), 2);
        Q_UNUSED(runnable);
    }
};

QTEST_MAIN(TestImageViewer)

#include "tst_image_viewer.moc"
