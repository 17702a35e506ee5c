/*
 * Checks that still images become small PNG thumbnails and that a video yields one PNG frame.
 * getThumbnail takes encoded image bytes and returns a PNG 30 pixels wide that follows the EXIF
 * orientation. getThumbnailVideo takes a video path and returns a frame that fits a 300-pixel
 * square, leaving one owner-only PNG in the transfer folder. The anonymous helpers paint
 * two-colour images, encode them and splice in an EXIF block so the colour positions can be
 * checked. Video clips are made with ffmpeg, and those tests skip when it is missing. initTestCase
 * must redirect the temporary and cache variables before any transfer path is used.
 */
#include "transfer/thumbnails.h"
#include "transfer/transfer_paths.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <future>

using namespace vexora;

namespace {

// Left half red, right half blue (or top and bottom).
QImage twoColours(int width, int height, bool sideBySide)
{
    // Format_RGB32 has no alpha channel, so every pixel is opaque and can be compared exactly with
    // QColor(...).rgb().
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // Blue fills the whole image first, then red covers the first half. For 600 × 400 side by
    // side, red covers columns 0–299; otherwise it covers rows 0–199.
    painter.fillRect(0, 0, width, height, Qt::blue);
    painter.fillRect(0, 0, sideBySide ? width / 2 : width, sideBySide ? height : height / 2, Qt::red);
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before save, or nothing lands in `bytes`.
    buffer.open(QIODevice::WriteOnly);
    // Quality 95 keeps JPEG blocks close to pure red and blue, so the isReddish/isBluish
    // thresholds still hold after compression and scaling.
    image.save(&buffer, format, 95);
    return bytes;
}

// An EXIF block that says "rotate 90 degrees clockwise to view" (orientation 6), put right
// after the JPEG's start-of-image marker, as cameras write it.
QByteArray withExifOrientation6(const QByteArray& jpeg)
{
    const QByteArray tiff = QByteArray::fromHex("49492a0008000000"
                                                "0100"
                                                "120103000100000006000000"
                                                "00000000");
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment's length field counts its own two bytes plus the payload, but not the ffe1
    // marker.
    const auto length = static_cast<quint16>(payload.size() + 2);
    QByteArray segment = QByteArray::fromHex("ffe1");
    // The length is written big-endian, high byte first, as JPEG requires.
    segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xff)).append(payload);
    // The first two bytes are the start-of-image marker, and the new APP1 segment is spliced
    // directly after them.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

bool isReddish(QRgb pixel)
{
    // The loose thresholds accept JPEG-blurred reds and blues but reject purple blends from the
    // seam.
    return qRed(pixel) > 180 && qBlue(pixel) < 80;
}

bool isBluish(QRgb pixel)
{
    return qBlue(pixel) > 180 && qRed(pixel) < 80;
}

QStringList pngsIn(const QString& folder)
{
    // Returns bare file names, not paths, so lists from before and after a call can be compared to
    // find new files.
    return QDir(folder).entryList({ u"*.png"_qs }, QDir::Files);
}

} // namespace

class ThumbnailsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir temp_;

    // Returns an empty string when ffmpeg is not on the search path; the video tests skip on that.
    [[nodiscard]] static QString ffmpeg() { return QStandardPaths::findExecutable(u"ffmpeg"_qs); }

    // A real video made by ffmpeg; empty when it failed.
    [[nodiscard]] QString makeVideo(const QString& name, QSize size, int seconds)
    {
        const QString video = temp_.filePath(name);
        QProcess make;
        // -y overwrites an earlier clip of the same name, testsrc at 10 frames per second gives a
        // synthetic picture, and -t sets the clip length in seconds.
        make.start(ffmpeg(),
            { u"-y"_qs, u"-loglevel"_qs, u"error"_qs, u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
                u"testsrc=size=%1x%2:rate=10"_qs.arg(size.width()).arg(size.height()), u"-t"_qs,
                QString::number(seconds), u"-c:v"_qs, u"mpeg4"_qs, video });
        // Both a timeout after 60 s and a non-zero exit give an empty path, which the callers
        // reject with QVERIFY.
        return make.waitForFinished(60'000) && make.exitCode() == 0 ? video : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(temp_.isValid());
        // Points TMPDIR and XDG_CACHE_HOME at the throwaway directory and drops XDG_RUNTIME_DIR,
        // so paths the code derives from them stay inside it.
        qputenv("TMPDIR", temp_.path().toLocal8Bit());
        qputenv("XDG_CACHE_HOME", temp_.path().toLocal8Bit());
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void photoIsThirtyPixelsWideAsPng()
    {
        // A 600 × 400 picture scaled to 30 wide keeps its ratio: 400 × 30 / 600 = 20 rows.
        const auto png = getThumbnail(encoded(twoColours(600, 400, true), "PNG"));
        QVERIFY(png.has_value());
        // A valid PNG always starts with this signature.
        QVERIFY(png->startsWith("\x89PNG"));
        const QImage thumbnail = QImage::fromData(*png, "PNG");
        QCOMPARE(thumbnail.size(), QSize(30, 20));
        // Nearest-neighbour: the pixels are the picture's own colours, no blend at the seam.
        QCOMPARE(thumbnail.pixel(14, 10), QColor(Qt::red).rgb());
        QCOMPARE(thumbnail.pixel(15, 10), QColor(Qt::blue).rgb());
    }

    void photoOrientationIsApplied()
    {
        // Stored 600 × 400 with red on top; shown rotated clockwise: 400 × 600 with red on the right.
        const QByteArray jpeg = withExifOrientation6(encoded(twoColours(600, 400, false), "JPG"));
        // The EXIF orientation turns 600 × 400 into 400 × 600, so a width of 30 gives 600 × 30 /
        // 400 = 45 rows.
        const auto png = getThumbnail(jpeg);
        QVERIFY(png.has_value());
        const QImage thumbnail = QImage::fromData(*png, "PNG");
        QCOMPARE(thumbnail.size(), QSize(30, 45));
        // After the clockwise turn the red top becomes the right side. Column 25 should be red and
        // column 4 blue, both on middle row 22.
        QVERIFY(isReddish(thumbnail.pixel(25, 22)));
        QVERIFY(isBluish(thumbnail.pixel(4, 22)));
    }

    void notAnImageGivesNothing()
    {
        QVERIFY(!getThumbnail(QByteArray("definitely not a picture")).has_value());
        // Both garbage bytes and an empty array must give no value rather than an empty image.
        QVERIFY(!getThumbnail(QByteArray()).has_value());
    }

    void videoFrameFitsThreeHundredSquare_data()
    {
        QTest::addColumn<QSize>("videoSize");
        QTest::addColumn<QSize>("expected");
        // Landscape is limited by width: 360 × 300 / 640 = 168.75, about 169. Portrait is limited
        // by height: 240 × 300 / 320 = 225.
        QTest::newRow("landscape") << QSize(640, 360) << QSize(300, 169);
        QTest::newRow("portrait") << QSize(240, 320) << QSize(225, 300);
    }

    void videoFrameFitsThreeHundredSquare()
    {
        QFETCH(QSize, videoSize);
        QFETCH(QSize, expected);
        if (ffmpeg().isEmpty()) {
            QSKIP("ffmpeg is not installed: no video can be made for this test");
        }
        const QString video = makeVideo(u"clip.mp4"_qs, videoSize, 1);
        QVERIFY(!video.isEmpty());

        // Taken before the call, so that only the frame made by this call is counted afterwards.
        const QStringList before = pngsIn(transferFolderPath());
        const auto png = getThumbnailVideo(video);
        QVERIFY(png.has_value());
        // The frame file is the user's alone.
        QStringList made = pngsIn(transferFolderPath());
        made.removeIf([&](const QString& name) { return before.contains(name); });
        QCOMPARE(made.size(), 1);
        // The Owner and User flags both describe the current user here, so together they mean read
        // and write for that user only.
        QCOMPARE(QFile::permissions(QDir(transferFolderPath()).filePath(made.first())),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        const QImage thumbnail = QImage::fromData(*png, "PNG");
        // One pixel of slack allows either rounding of 168.75 and similar fractions.
        QVERIFY(qAbs(thumbnail.width() - expected.width()) <= 1);
        QVERIFY(qAbs(thumbnail.height() - expected.height()) <= 1);
    }

    void badVideoGivesNothingAndLeavesNoFile()
    {
        const QString bad = temp_.filePath(u"broken.mp4"_qs);
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is no video at all");
        file.close();
        const QStringList before = pngsIn(transferFolderPath());
        // A file that is not a video and a path that does not exist must both give nothing.
        QVERIFY(!getThumbnailVideo(bad).has_value());
        QVERIFY(!getThumbnailVideo(temp_.filePath(u"absent.mp4"_qs)).has_value());
        // Neither failure may leave a frame file behind.
        QCOMPARE(pngsIn(transferFolderPath()), before);
    }

    // The upload dialog's job takes the session when it starts; the user logs out while the
    // frame is being made.
    void aFrameOfAnEndedSessionReachesNoDisk()
    {
        if (ffmpeg().isEmpty()) {
            QSKIP("ffmpeg is not installed: no video can be made for this test");
        }
        const QString video = makeVideo(u"long.mp4"_qs, QSize(1280, 720), 4);
        QVERIFY(!video.isEmpty());
        const QString folder = transferFolderPath();

        // Captured before the folder goes, so `ended` describes a session that has already
        // finished.
        const TransferSession ended = currentTransferSession();
        removeTransferFolder();
        // A job holding the ended session gets no frame, and it must not recreate the removed
        // folder.
        QVERIFY(!getThumbnailVideo(video, ended).has_value());
        QVERIFY(!QFileInfo::exists(folder));

        // Whichever comes first, the frame or the logout, nothing is left afterwards.
        const TransferSession running = currentTransferSession();
        // The lambda captures by reference. This is only valid because job.get() below joins the
        // thread before the locals go out of scope.
        auto job = std::async(std::launch::async, [&] { return getThumbnailVideo(video, running); });
        removeTransferFolder();
        // Either outcome of the race is acceptable, so the result is discarded. get() is needed
        // only to wait for the thread to finish.
        static_cast<void>(job.get());
        QVERIFY(!QFileInfo::exists(folder));

        // A job of the new session still gets its frame.
        QVERIFY(getThumbnailVideo(video).has_value());
        // The folder was removed above, so the new session's single frame is the only PNG in it.
        QCOMPARE(pngsIn(folder).size(), 1);
    }
};

// QTEST_MAIN builds a full application object, unlike the GUI-less entry points of the other
// transfer tests.
QTEST_MAIN(ThumbnailsTest)
#include "tst_thumbnails.moc"
