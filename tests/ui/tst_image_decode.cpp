/*
 * Checks that the image viewer keeps the UI thread responsive while it decodes a camera-sized
 * JPEG. The photo is built in memory, written where a finished download would leave it, and
 * registered as ready. It is then attached to a received message whose model feeds an ImageViewer
 * loaded from inline QML. A StallMeter records the longest event-loop gap while the viewer loads
 * first the fit-sized and then the full-sized image. The full-size gap is then compared with a
 * plain decode timed on the test thread.
 */
#include "conversation/message_list_model.h"
#include "fakes/installation.h"
#include "media/content_checks.h"
#include "media/image_viewer_controller.h"
#include "model/conversation.h"
#include "platform/app_setup.h"
#include "rules/file_kinds.h"
#include "transfer/download_register.h"
#include "transfer/transfer_paths.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Imports the app's QML plugin so that the inline component's import Vexora.Ui resolves.
Q_IMPORT_QML_PLUGIN(Vexora_UiPlugin)

using namespace vexora;

namespace {

// A photo as a camera makes them: 8000 × 6000 pixels of JPEG.
QByteArray largePhoto()
{
    QImage image(8000, 6000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 8000, 6000);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    // Scatters 200 coloured squares by modulo steps; the moduli keep each 200-pixel square inside
    // the frame, e.g. i = 30 puts one at (4110, 530), and the largest x, 7799, ends at 7999.
    for (int i = 0; i < 200; ++i) {
        painter.fillRect(QRect((i * 397) % 7800, (i * 211) % 5800, 200, 200), QColor::fromHsv(i * 7 % 360, 200, 200));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

// How long the UI thread goes without getting to its events, longest first.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        // restart() returns the time since the previous tick and begins the next interval in one
        // step.
        connect(&tick_, &QTimer::timeout, this, [this] { longest_ = std::max(longest_, since_.restart()); });
        tick_.setInterval(0);
    }
    void start()
    {
        // Reset before each measurement so a gap from an earlier phase cannot carry over.
        longest_ = 0;
        since_.start();
        tick_.start();
    }
    qint64 stop()
    {
        tick_.stop();
        return longest_;
    }

private:
    QTimer tick_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// Times a decode at the given scaled size on the calling thread, as the reference cost a blocked
// UI thread would pay; the Q_ASSERT checks the result only in debug builds.
qint64 decodeMs(const QString& path, QSize size)
{
    QElapsedTimer timer;
    timer.start();
    QImageReader reader(path);
    reader.setScaledSize(size);
    const QImage image = reader.read();
    Q_ASSERT(!image.isNull());
    return timer.elapsed();
}

} // namespace

class TestImageDecode : public QObject {
    Q_OBJECT

private:
    test::Installation<DownloadRegister> downloads_;
    test::Installation<ContentChecks> contentChecks_;

private slots:
    void initTestCase() { QQuickStyle::setStyle(u"Basic"_qs); }

    // The viewer decodes a camera-sized photo off the UI thread, at the size it shows it: the
    // longest pause of the UI thread stays far below the time the decode itself takes.
    void aLargePhotoDecodesWithoutHoldingTheUiThread()
    {
        const QByteArray plain = largePhoto();
        vexora::FileData file;
        file.fileType = PhotoKind;
        file.fileName = u"camera.jpg"_qs;
        file.fileTotalSize = plain.size();
        file.mediaUrl = u"object"_qs;
        // The checksum is the SHA-256 of the plain bytes, and the register entry's checksum names
        // the folder and file below.
        file.fileChecksum = QCryptographicHash::hash(plain, QCryptographicHash::Sha256);
        file.fileEncryptionKey = QByteArray(32, 'k');
        file.fileNonce = QByteArray(8, 'n');
        DownloadRegisterEntry* entry = DownloadRegister::instance().getFile(file);
        QFile saved(
            QDir(downloadFolderPath(entry->checksum)).filePath(downloadFileName(file.fileName, entry->checksum)));
        QVERIFY(saved.open(QIODevice::WriteOnly) && saved.write(plain) == plain.size());
        saved.close();
        // Pointing the entry at the written file and marking it ready lets the viewer read from
        // disk without any transfer.
        entry->filePath = saved.fileName();
        entry->isReady = true;

        const ConversationPtr chat = Conversation::findOrCreateContactBy(5, u"Ann"_qs, std::nullopt);
        auto message = Message::create(QString(), 1000);
        message->isReceived = true;
        message->isFile = true;
        message->setUuid(u"photo-1"_qs);
        message->fileData = file;
        chat->addOrUpdateMessage(message);
        MessageListModel model(chat);

        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_qs);
        registerImageProviders(engine); // also lets the readers take a photo of this size
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vexora.Ui\n"
                          "Window { width: 1000; height: 800; visible: true\n"
                          "  property alias viewer: viewer\n"
                          "  ImageViewer { id: viewer } }",
            QUrl(u"qrc:/decode_test.qml"_qs));
        // root is declared after engine, so the window is destroyed before the engine that created
        // it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        // Waits until the window is shown so its Image items render and load.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* viewerPopup = root->property("viewer").value<QObject*>();
        auto* viewer = viewerPopup->findChild<ImageViewerController*>(u"imageViewerController"_qs);
        QVERIFY(viewer);
        viewer->setMessages(&model);

        // Started before showRow so the measured stall covers everything from the request until
        // the fit image is Ready.
        StallMeter meter;
        meter.start();
        QMetaObject::invokeMethod(viewerPopup, "showRow", Q_ARG(QVariant, 0));
        // imageSize reports the photo's own 8000 × 6000 even though the fit image is decoded
        // smaller.
        QTRY_COMPARE(viewer->imageSize(), QSize(8000, 6000));
        auto* fitImage = window->contentItem()->findChild<QQuickItem*>(u"viewerFitImage"_qs);
        QVERIFY(fitImage);
        QTRY_COMPARE_WITH_TIMEOUT(fitImage->property("status").toInt(), 1, 30'000); // Image.Ready
        const qint64 fitStall = meter.stop();
        // Decoded at the size it fits, not at the camera's.
        const QSize fitSize = viewer->fitDecodeSize();
        // The fit decode must lie within the 1000 × 800 window; sourceSize and implicitWidth show
        // the Image item decoded at exactly that size.
        QVERIFY(fitSize.width() <= 1000 && fitSize.height() <= 800);
        QCOMPARE(fitImage->property("sourceSize").toSize(), fitSize);
        QCOMPARE(fitImage->implicitWidth(), fitSize.width());

        // At 100 % the whole photo is decoded, still off the UI thread.
        meter.start();
        // Switching to 100 % loads a second, full-size image whose stall is measured on its own.
        viewer->showActualSize();
        auto* detailImage = window->contentItem()->findChild<QQuickItem*>(u"viewerDetailImage"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(detailImage->property("status").toInt(), 1, 30'000);
        const qint64 fullStall = meter.stop();
        QCOMPARE(
            QSizeF(detailImage->implicitWidth(), detailImage->implicitHeight()), QSizeF(viewer->detailDecodeSize()));
        QCOMPARE(viewer->detailDecodeSize(), QSize(8000, 6000));

        // Reference decode at the same 8000 × 6000 size, done synchronously here.
        const qint64 fullDecode = decodeMs(saved.fileName(), viewer->detailDecodeSize());
        qInfo("full decode %lld ms; longest UI pause: %lld ms at fit, %lld ms at 100 %%", fullDecode, fitStall,
            fullStall);
        // The longest pause at 100 % must be under a quarter of a plain decode: a 1200 ms decode
        // allows at most 299 ms. The fit-size pause is only logged.
        QVERIFY2(fullStall * 4 < fullDecode, "the UI thread waited for the decode");
        // Clears the shared conversation state so it does not outlive this test.
        Conversation::clear();
    }
};

QTEST_MAIN(TestImageDecode)

#include "tst_image_decode.moc"
