/*
 * Drives DownloadBody directly with HTTP answers fed through a TrickleDevice in pieces of a chosen
 * size, and checks the decrypted file it writes to an in-memory PlainSink. Download bundles a
 * random key and nonce, the sink, a progress list and the body. Its feed method hands over each
 * piece, injects a socket failure at a chosen offset and closes the connection at the end. Answers
 * use Content-Length, chunked or close-delimited framing over a body sealed with sealWhole, so the
 * same plaintext must come out however the bytes are cut. Further rows cover error statuses,
 * failing writes, size limits, broken framing and calls after the end.
 */
#include "support/trickle_device.h"
#include "transfer_test_files.h"

#include "transfer/vx_downloader.h"
#include "transfer/vx_downloader_body.h"

#include <QTest>

using namespace vexora;
using namespace vexora::testing;
using vexora::test::TrickleDevice;

namespace {

// Plain bytes in memory; it can refuse to begin, or fail every write that would pass a size.
class MemorySink final : public PlainSink {
public:
    // When set, begin reports "no room" and fails.
    bool refuseBegin = false;
    // -1 turns the limit off; otherwise a write fails once the total would exceed this many bytes,
    // and the failed write appends nothing.
    qint64 failBeyond = -1;
    bool begun = false;
    // -2 shows that begin was never called; the tests expect -1 when the answer carries no
    // Content-Length.
    qint64 announced = -2;
    QByteArray written;
    // Counts write calls made after a failure; the tests expect it to stay at 0.
    int writesAfterFailure = 0;

    bool begin(qint64 announcedLength, QString& error) override
    {
        begun = true;
        announced = announcedLength;
        if (refuseBegin) {
            error = u"no room"_qs;
        }
        return !refuseBegin;
    }

    bool write(const char* data, qint64 length, QString& error) override
    {
        // Counted before the size check, so any call after the first failure is recorded, whether
        // or not it would fit.
        writesAfterFailure += failed_ ? 1 : 0;
        // With failBeyond set to 0, even the first non-empty write fails.
        if (failBeyond >= 0 && written.size() + length > failBeyond) {
            failed_ = true;
            error = u"disk full"_qs;
            return false;
        }
        written.append(data, length);
        return true;
    }

private:
    bool failed_ = false;
};

QByteArray lengthAnswer(int status, const QByteArray& body)
{
    // A minimal status line with reason X; Content-Length is the body's size, so the body marks
    // its own end.
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n\r\n" + body;
}

QByteArray chunkedAnswer(int status, const QByteArray& body)
{
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Cuts the body into 5000-byte chunks with hexadecimal sizes (5000 is written as 1388); the
    // last chunk may be shorter.
    for (qsizetype from = 0; from < body.size(); from += 5000) {
        const QByteArray chunk = body.mid(from, 5000);
        answer += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    // A zero-size chunk and an empty line end the chunked body.
    return answer + "0\r\n\r\n";
}

QByteArray untilCloseAnswer(const QByteArray& body)
{
    // No length at all: the body ends when the server closes.
    return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body;
}

QByteArray answerFor(const QString& framing, const QByteArray& body)
{
    if (framing == u"length"_qs) {
        return lengthAnswer(200, body);
    }
    // Any framing other than length or chunked gives the close-delimited answer.
    return framing == u"chunked"_qs ? chunkedAnswer(200, body) : untilCloseAnswer(body);
}

// Member order matters: key, nonce, sink and progress are declared before body, so they exist when
// body's constructor receives them.
struct Download {
    // A 32-byte key and an 8-byte nonce, random for each download, shared by FileKeystream and
    // sealWhole.
    QByteArray key = randomBytes(32);
    QByteArray nonce = randomBytes(8);
    MemorySink sink;
    QList<double> progress;
    DownloadBody body;

    Download(qint64 maxBytes, DownloadBody::Sizes sizes)
        : body(
            FileKeystream(key, nonce), maxBytes, sink, [this](double percent) { progress.append(percent); }, sizes)
    {
    }

    // Hands `answer` over in pieces of `piece` bytes, the body taking each; `failAt`: a socket
    // error at that offset. Then the server closes.
    void feed(const QByteArray& answer, qsizetype piece, qsizetype failAt = -1)
    {
        TrickleDevice connection;
        for (qsizetype from = 0; from < answer.size(); from += piece) {
            // Once the offset is passed, fail is called again before every later piece, so the
            // body keeps seeing data after its failure.
            if (failAt >= 0 && from >= failAt) {
                body.fail(u"connection reset"_qs);
            }
            connection.arrive(answer.mid(from, piece));
            body.take(connection);
        }
        // The close always comes, whether or not a failure came first, so connectionClosed must
        // also be harmless once the body has ended.
        body.connectionClosed(connection);
    }
};

} // namespace

// The body path alone, fed the way a socket might feed it: every framing cut anyhow, error pages,
// writes that fail, limits, and whatever arrives after the end.
class DownloadBodyTest : public QObject {
    Q_OBJECT

private slots:
    void everyCutGivesThePlainFile_data()
    {
        QTest::addColumn<QString>("framing");
        QTest::addColumn<int>("piece");
        QTest::addColumn<qint64>("threshold");
        QTest::addColumn<qint64>("chunk");
        // threshold and chunk fill DownloadBody::Sizes; the rows range from one piece holding the
        // whole answer to single bytes and 1-byte sizes.
        QTest::newRow("length, whole") << u"length"_qs << 1'000'000 << qint64(65'536) << qint64(1 << 20);
        QTest::newRow("length, bytes, small chunks") << u"length"_qs << 1 << qint64(128) << qint64(100);
        QTest::newRow("length, block + 1") << u"length"_qs << 65 << qint64(1) << qint64(1);
        QTest::newRow("chunked, 4 KiB") << u"chunked"_qs << 4096 << qint64(65'536) << qint64(1000);
        QTest::newRow("chunked, odd") << u"chunked"_qs << 777 << qint64(64) << qint64(4096);
        QTest::newRow("until close, odd") << u"close"_qs << 777 << qint64(64) << qint64(64);
    }

    void everyCutGivesThePlainFile()
    {
        QFETCH(QString, framing);
        QFETCH(int, piece);
        QFETCH(qint64, threshold);
        QFETCH(qint64, chunk);
        const QByteArray plain = randomBytes(70'001);
        Download download(plain.size(), { threshold, chunk });
        download.feed(answerFor(framing, sealWhole(plain, download.key, download.nonce)), piece);
        QVERIFY2(download.body.isComplete(), qPrintable(download.body.failure()));
        QCOMPARE(download.sink.written, plain);
        // Only the Content-Length framing announces a size; chunked and close-delimited answers
        // announce -1.
        QCOMPARE(download.sink.announced, framing == u"length"_qs ? plain.size() : qint64(-1));
        // Progress must be reported at least once.
        QVERIFY(!download.progress.isEmpty());
    }

    void nothingRunsAfterTheEnd_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("piece");
        QTest::addColumn<qint64>("failBeyond");
        QTest::addColumn<bool>("refuseBegin");
        QTest::addColumn<int>("failAt");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<qint64>("written");
        // An error page of 21,626 bytes, so it arrives over several 4096-byte pieces.
        const QByteArray page = "<html><body>" + QByteArray("<p>Not found.</p>\n").repeated(1200) + "</body></html>";
        // 3 MiB plus 100 bytes (3,145,828), so several writes are needed.
        const QByteArray large = randomBytes((3 << 20) + 100);
        QTest::newRow("404 page in pieces")
            << lengthAnswer(404, page) << 4096 << qint64(-1) << false << -1 << u"status 404"_qs << qint64(0);
        QTest::newRow("500 with a body, chunked")
            << chunkedAnswer(500, large) << 16'384 << qint64(-1) << false << -1 << u"status 500"_qs << qint64(0);
        // A failed write left most of a chunk pending: the next pieces must not land anywhere.
        QTest::newRow("first write fails, more follows")
            << lengthAnswer(200, large) << 16'384 << qint64(0) << false << -1 << u"disk full"_qs << qint64(0);
        // 3 << 19 is 1,572,864 bytes, yet only 1,048,576 (1 << 20) are expected in the sink,
        // because the write that would cross the limit adds nothing.
        QTest::newRow("a later write fails") << lengthAnswer(200, large) << 16'384 << qint64(3 << 19) << false << -1
                                             << u"disk full"_qs << qint64(1 << 20);
        // The limit is one byte short of the file, so the final write fails with 3 MiB (3 << 20)
        // already written.
        QTest::newRow("the last write fails") << lengthAnswer(200, large) << 16'384 << qint64(large.size() - 1) << false
                                              << -1 << u"disk full"_qs << qint64(3 << 20);
        QTest::newRow("no room to begin")
            << lengthAnswer(200, large) << 16'384 << qint64(-1) << true << -1 << u"no room"_qs << qint64(0);
        // failAt counts answer bytes including the head; the sink stops at 1 MiB written while
        // pieces keep arriving.
        QTest::newRow("socket error, bytes still come") << lengthAnswer(200, large) << 16'384 << qint64(-1) << false
                                                        << (3 << 19) << u"connection reset"_qs << qint64(1 << 20);
    }

    // Run under AddressSanitizer too.
    void nothingRunsAfterTheEnd()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, piece);
        QFETCH(qint64, failBeyond);
        QFETCH(bool, refuseBegin);
        QFETCH(int, failAt);
        // Uses the largest allowed object size and the default sizes, so only the row's own fault
        // ends the download.
        Download download(DownloadLimits::maxObjectBytes, {});
        download.sink.failBeyond = failBeyond;
        download.sink.refuseBegin = refuseBegin;
        download.feed(answer, piece, failAt);
        QVERIFY(download.body.hasEnded());
        QVERIFY(!download.body.isComplete());
        QTEST(download.body.failure(), "failure");
        QTEST(qint64(download.sink.written.size()), "written");
        QCOMPARE(download.sink.writesAfterFailure, 0);
        // Only 200 answers reach begin; the 404 and 500 rows never touch the sink.
        QCOMPARE(download.sink.begun, answer.startsWith("HTTP/1.1 200"));
        // Whatever is called afterwards changes nothing.
        TrickleDevice more;
        more.arrive(randomBytes(100'000));
        // After the end, the body must not read from a new device: its 100,000 bytes stay unread,
        // and the first failure text is kept.
        download.body.take(more);
        download.body.connectionClosed(more);
        download.body.fail(u"later"_qs);
        QTEST(download.body.failure(), "failure");
        QCOMPARE(more.bytesAvailable(), 100'000);
    }

    void limitsAndBrokenFraming_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("failure");
        const QByteArray body = randomBytes(1000);
        // Exactly the limit passes, with an empty failure.
        QTest::newRow("exactly the limit") << lengthAnswer(200, body) << qint64(1000) << QString();
        QTest::newRow("announced beyond the limit") << lengthAnswer(
            200, body) << qint64(999) << u"the server announces 1000 bytes, more than the 999 expected"_qs;
        QTest::newRow("chunked beyond the limit")
            << chunkedAnswer(200, body) << qint64(999) << u"the server sends more than the 999 bytes expected"_qs;
        QTest::newRow("until close beyond the limit")
            << untilCloseAnswer(body) << qint64(999) << u"the server sends more than the 999 bytes expected"_qs;
        // Seven bytes beyond Content-Length fail even though the limit of 2000 is not reached.
        QTest::newRow("bytes after the declared end")
            << lengthAnswer(200, body) + "surplus" << qint64(2000) << u"the server sends more than it announced"_qs;
        // Dropping the last byte and then closing leaves the body one byte short.
        QTest::newRow("closed before the end")
            << lengthAnswer(200, body).chopped(1) << qint64(2000) << u"the body ended early"_qs;
        QTest::newRow("closed within the head") << QByteArray("HTTP/1.1 200 OK\r\nContent-") << qint64(2000)
                                                << u"the connection closed without an answer"_qs;
        // A four-digit status code makes the status line malformed.
        QTest::newRow("malformed head") << QByteArray("HTTP/1.1 2000 OK\r\n\r\n") << qint64(2000)
                                        << u"malformed status line"_qs;
    }

    void limitsAndBrokenFraming()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, failure);
        Download download(maxBytes, {});
        // One piece holds the whole answer, so the failures come from the content rather than from
        // how it is cut.
        download.feed(answer, static_cast<int>(answer.size()));
        QCOMPARE(download.body.failure(), failure);
        QCOMPARE(download.body.isComplete(), failure.isEmpty());
    }
};

QTEST_GUILESS_MAIN(DownloadBodyTest)
#include "tst_download_body.moc"
