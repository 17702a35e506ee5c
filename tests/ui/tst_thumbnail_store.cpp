#include "platform/thumbnail_image_provider.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace vexora;

namespace {

QByteArray png(QColor colour)
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString idOf(const QString& source)
{
    return source.section(u'/', -1);
}

} // namespace

// The previews that tiles publish: every message of a long session passes through, and the
// phone chooses their size.
class TestThumbnailStore : public QObject {
    Q_OBJECT

    ThumbnailImageProvider provider_;

    [[nodiscard]] bool served(const QString& source)
    {
        QSize size;
        return !provider_.requestImage(idOf(source), &size, {}).isNull();
    }

private slots:
    void cleanup() { ThumbnailImageProvider::clear(); }

    void theStoreStaysWithinItsBudgetDroppingTheLeastRecentlyUsed()
    {
        const QString old = ThumbnailImageProvider::publish(png(Qt::red));
        const QString used = ThumbnailImageProvider::publish(png(Qt::blue));
        QVERIFY(served(old) && served(used));
        const qsizetype blob = 1024 * 1024;
        for (qsizetype sent = 0; sent < 2 * ThumbnailImageProvider::storeBudgetBytes; sent += blob) {
            QVERIFY(served(used)); // shown all along
            static_cast<void>(ThumbnailImageProvider::publish(QByteArray(blob, static_cast<char>(sent / blob))));
            QVERIFY(ThumbnailImageProvider::storedBytes() <= ThumbnailImageProvider::storeBudgetBytes);
        }
        QVERIFY(!served(old));
        QVERIFY(served(used));
        // One preview bigger than the whole budget is not held at all, and drops nothing.
        const qsizetype before = ThumbnailImageProvider::storedBytes();
        static_cast<void>(
            ThumbnailImageProvider::publish(QByteArray(ThumbnailImageProvider::storeBudgetBytes + 1, 'x')));
        QCOMPARE(ThumbnailImageProvider::storedBytes(), before);
        // A tile shown again publishes its bytes again.
        QVERIFY(served(ThumbnailImageProvider::publish(png(Qt::red))));
    }

    void logoutEmptiesTheStore()
    {
        const QString source = ThumbnailImageProvider::publish(png(Qt::green));
        QVERIFY(served(source));
        ThumbnailImageProvider::clear();
        QCOMPARE(ThumbnailImageProvider::storedBytes(), 0);
        QVERIFY(!served(source));
    }
};

QTEST_MAIN(TestThumbnailStore)
#include "tst_thumbnail_store.moc"
