/*
 * Checks the file sealing code against libsodium run directly on the same key, nonce and bytes. A
 * FileKeystream enciphers in 64-byte Salsa20 blocks and keeps a block counter. A FileEncoder reads
 * a plain file in chunks and writes its sealed twin. It reports through a FileEncoderChannel:
 * first started, then one percentage per chunk, then a result or failed. FileEncoderWorker runs
 * such a job off the test thread and turns those reports into signals on its owner's thread. The
 * key and nonce are drawn once and shared by all tests; every file lives in one temporary folder.
 */
#include "fixtures/transfer_test_files.h"
#include "transfer/file_encoder_worker.h"
#include "transfer/file_sealing.h"
#include "transfer/sha256.h"
#include "util/sodium_init.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <sodium.h>

#include <sys/resource.h>

#include <csignal>

using namespace vexora;
using namespace vexora::testing;

namespace {

const unsigned char* u(const QByteArray& bytes)
{
    // Lets libsodium read a QByteArray's bytes in place, with no copy, so the pointer is only good
    // while the array lives and is not changed.
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// The whole file through libsodium in one call: what the pieces must add up to.
QByteArray wholeStream(const QByteArray& plain, const QByteArray& key, const QByteArray& nonce)
{
    // Counter start 0 in the call below: the reference keystream always begins at block 0, so any
    // piece of a sealed file must match the slice of this output at the same offset.
    QByteArray out(plain.size(), Qt::Uninitialized);
    crypto_stream_salsa20_xor_ic(reinterpret_cast<unsigned char*>(out.data()), u(plain),
        static_cast<unsigned long long>(plain.size()), u(nonce), 0, u(key));
    return out;
}

// Salsa20/20 of one block computed from its 16-byte input laid out by hand: nonce, then the
// block counter in little-endian order.
QByteArray keystreamBlock(const QByteArray& key, const QByteArray& nonce, quint64 counter)
{
    QByteArray input = nonce;
    // Appends the counter least significant byte first, so counter 256 gives the eight bytes 00 01
    // 00 00 00 00 00 00 after the nonce.
    for (int i = 0; i < 8; ++i) {
        input.append(static_cast<char>((counter >> (8 * i)) & 0xff));
    }
    QByteArray block(64, Qt::Uninitialized);
    // A null constant selects libsodium's default Salsa20 constant; the 64 bytes out are the
    // keystream block for that counter.
    crypto_core_salsa20(reinterpret_cast<unsigned char*>(block.data()), u(input), u(key), nullptr);
    return block;
}

// Never closed, and keeps every message in the order sent, so a test can check both the sequence
// and its end.
class RecordingChannel final : public FileEncoderChannel {
public:
    void send(FileEncoderMessage message) override { messages.push_back(std::move(message)); }
    [[nodiscard]] bool isClosed() const override { return false; }

    // Picks out only the progress reports, in order, dropping the started, result and failed
    // messages.
    [[nodiscard]] QList<double> percentages() const
    {
        QList<double> out;
        for (const auto& message : messages) {
            if (const auto* percent = std::get_if<double>(&message)) {
                out.append(*percent);
            }
        }
        return out;
    }

    std::vector<FileEncoderMessage> messages;
};

// Closes itself once it has seen a given number of percentages.
class ClosingChannel final : public FileEncoderChannel {
public:
    explicit ClosingChannel(int afterReports)
        : left_(afterReports)
    {
    }
    void send(FileEncoderMessage message) override
    {
        // Only percentages count down; with 3 it reports closed right after the third one, which
        // the encoder must notice before it sends anything more.
        left_ -= std::holds_alternative<double>(message) ? 1 : 0;
        messages.push_back(std::move(message));
    }
    [[nodiscard]] bool isClosed() const override { return left_ <= 0; }

    std::vector<FileEncoderMessage> messages;

private:
    int left_;
};

} // namespace

// Every test uses the same random key of 32 bytes and nonce of 8 bytes, and writes its files under
// one temporary folder that lives as long as the test object.
class TestFileSealing : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QByteArray key_;
    QByteArray nonce_;

    [[nodiscard]] QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        ensureSodium();
        QVERIFY(dir_.isValid());
        key_ = randomBytes(32);
        nonce_ = randomBytes(8);
    }

    void encipherTakesWholeBlocksUntilTheFinalPiece_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("final");
        QTest::addColumn<int>("processed");
        QTest::addColumn<qint64>("counterAdvance");
        // In each row the counter advance is the number of whole 64-byte blocks used, and a part
        // block only goes out when the piece is final: 100 bytes not final give 64 bytes and one
        // block, final they give all 100 but still one block.
        QTest::newRow("empty") << 0 << false << 0 << qint64 { 0 };
        QTest::newRow("less than a block") << 63 << false << 0 << qint64 { 0 };
        QTest::newRow("one block") << 64 << false << 64 << qint64 { 1 };
        QTest::newRow("a block and a bit") << 100 << false << 64 << qint64 { 1 };
        QTest::newRow("final, a block and a bit") << 100 << true << 100 << qint64 { 1 };
        QTest::newRow("final, less than a block") << 63 << true << 63 << qint64 { 0 };
        QTest::newRow("final, whole blocks") << 128 << true << 128 << qint64 { 2 };
    }

    void encipherTakesWholeBlocksUntilTheFinalPiece()
    {
        QFETCH(int, size);
        QFETCH(bool, final);
        QFETCH(int, processed);
        QFETCH(qint64, counterAdvance);
        FileKeystream stream(key_, nonce_);
        // 192 bytes are exactly three blocks, so the counter stands at 3 before the piece under
        // test; this proves the piece is enciphered with blocks 3 onward and not from block 0
        // again.
        const QByteArray lead = randomBytes(192);
        QCOMPARE(stream.encipher(lead, false).size(), 192);
        QCOMPARE(stream.blockCounter(), qint64 { 3 });

        const QByteArray bytes = randomBytes(size);
        const QByteArray out = stream.encipher(bytes, final);
        QCOMPARE(out.size(), processed);
        QCOMPARE(stream.blockCounter(), 3 + counterAdvance);
        // The output must equal the reference over lead and piece together, cut to the bytes that
        // were handed back.
        QCOMPARE(out, wholeStream(lead + bytes, key_, nonce_).mid(192, processed));
    }

    void blockCounterIsLittleEndianAfterTheNonce()
    {
        FileKeystream stream(key_, nonce_);
        // Enciphering zeros yields the bare keystream. 1026 blocks make 1025 the last counter, and
        // 255, 256 and 1025 need more than one counter byte, which shows the byte order.
        const QByteArray keystream = stream.encipher(QByteArray(1026 * 64, '\0'), true);
        for (const quint64 counter : { 0, 1, 2, 255, 256, 1025 }) {
            QCOMPARE(keystream.mid(static_cast<qsizetype>(counter) * 64, 64).toHex(),
                keystreamBlock(key_, nonce_, counter).toHex());
        }
        // An empty final piece gives nothing, and deciphering nothing gives nothing too.
        QCOMPARE(stream.decipher(stream.encipher(QByteArray(), true), true), QByteArray());
    }

    // More than may wait at once, in uneven pieces: the digest of a download as it arrives.
    void backgroundDigestIsTheDigestOfTheWhole()
    {
        // More than twice what may be queued at once, so updates must wait for the background
        // hashing to catch up.
        const QByteArray bytes = randomBytes(BackgroundSha256::maxWaitingBytes * 2 + 12'345);
        BackgroundSha256 digest;
        // Piece sizes grow as 1, 10, 37, 118, 361 and so on, so pieces fall unevenly; the clamp
        // below trims the last one to what is left.
        for (qsizetype at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 + 7) {
            piece = std::min(piece, bytes.size() - at);
            digest.update(bytes.constData() + at, piece);
        }
        QByteArray whole(crypto_hash_sha256_BYTES, Qt::Uninitialized);
        crypto_hash_sha256(reinterpret_cast<unsigned char*>(whole.data()),
            reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long long>(bytes.size()));
        QCOMPARE(digest.finish().toHex(), whole.toHex());
        // With no update at all, finish must still give the full SHA-256 digest of zero bytes.
        BackgroundSha256 nothing;
        QCOMPARE(
            nothing.finish().toHex(), QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    }

    void keyMaterialOfTheWrongSizeIsRefused()
    {
        // A 31-byte key and a 24-byte nonce are refused, as is an encoder given an empty nonce.
        QVERIFY_THROWS_EXCEPTION(FileSealingError, FileKeystream(randomBytes(31), nonce_));
        QVERIFY_THROWS_EXCEPTION(FileSealingError, FileKeystream(key_, randomBytes(24)));
        QVERIFY_THROWS_EXCEPTION(FileSealingError, FileEncoder(path(u"a"_qs), path(u"b"_qs), key_, QByteArray()));
    }

    void sealsLikeOneWholeStream_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("chunkSize");
        // Sizes sit on each side of one block and of one 64 KiB chunk, and include an empty file.
        for (const int size : { 0, 1, 63, 64, 65'535, 65'536, 65'537, 3 * 1024 * 1024 + 17 }) {
            QTest::addRow("%d bytes", size) << size << 65'536;
        }
        QTest::newRow("chunks not of whole blocks") << 300'017 << 1'000;
        QTest::newRow("one-block chunks") << 70'000 << 64;
        QTest::newRow("chunks above the threshold") << 1'000'003 << 200'000;
        QTest::newRow("file ends on a piece boundary") << 3 * 65'536 << 4'096;
    }

    void sealsLikeOneWholeStream()
    {
        QFETCH(int, size);
        QFETCH(int, chunkSize);
        const QByteArray plain = randomBytes(size);
        const QString plainPath = path(u"plain-%1-%2"_qs.arg(size).arg(chunkSize));
        const QString sealedPath = plainPath + u".sealed"_qs;
        QVERIFY(writeFile(plainPath, plain));

        RecordingChannel channel;
        FileEncoder encoder(plainPath, sealedPath, key_, nonce_, chunkSize);
        encoder.encryptFile(channel);

        QVERIFY(channel.messages.size() >= 2);
        QVERIFY(std::holds_alternative<FileEncoderStarted>(channel.messages.front()));
        const auto* result = std::get_if<FileEncoderResult>(&channel.messages.back());
        QVERIFY(result);
        QCOMPARE(result->sealedPath, sealedPath);
        // The expected checksum is the SHA-256 of the plain bytes, not of the sealed ones.
        QCOMPARE(result->checksum.toHex(), sha256(plain).toHex()); // of the plain bytes, not the sealed ones
        const QByteArray sealed = readFile(sealedPath);
        // Salsa20 is a stream cipher, so the sealed file is exactly as long as the plain one.
        QCOMPARE(sealed.size(), plain.size());
        QVERIFY(sealed == wholeStream(plain, key_, nonce_));
        // Only whole blocks advance the counter: 65 537 bytes leave it at 1024, and 63 bytes leave
        // it at 0.
        QCOMPARE(encoder.blockCounter(), qint64 { size / 64 });

        QList<double> expected;
        // One report per chunk, taken before that chunk is done: 65 537 bytes in 65 536-byte
        // chunks give 0 and then 65 536/65 537×100, about 99.998. An empty file gives no reports.
        for (qint64 before = 0; before < size; before += chunkSize) {
            expected.append(static_cast<double>(before) / size * 100.0);
        }
        QCOMPARE(channel.percentages(), expected);
        // Started, the percentages and the result, with nothing else in between.
        QCOMPARE(channel.messages.size(), static_cast<std::size_t>(expected.size() + 2));

        // Sealing is its own inverse.
        const QString reopenedPath = plainPath + u".plain"_qs;
        RecordingChannel again;
        // Same key and nonce with the default chunk size: the XOR with the same keystream brings
        // the plain bytes back.
        FileEncoder(sealedPath, reopenedPath, key_, nonce_).encryptFile(again);
        QVERIFY(readFile(reopenedPath) == plain);
    }

    void failuresAreReportedAndLeaveNoSealedFile_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("sealedName");
        QTest::newRow("missing source") << u"no-such-file"_qs << u"missing.sealed"_qs;
        QTest::newRow("source is a folder") << u"."_qs << u"folder.sealed"_qs;
        QTest::newRow("unreadable source") << u"/proc/self/mem"_qs << u"unreadable.sealed"_qs;
        QTest::newRow("sealed file in a missing folder") << u"present"_qs << u"no-such-dir/present.sealed"_qs;
    }

    void failuresAreReportedAndLeaveNoSealedFile()
    {
        QFETCH(QString, source);
        QFETCH(QString, sealedName);
        QVERIFY(writeFile(path(u"present"_qs), randomBytes(1000)));
        // An absolute source is used as it stands; the other sources are names inside the
        // temporary folder.
        const QString sourcePath = source.startsWith(u'/') ? source : path(source);
        const QString sealedPath = path(sealedName);

        RecordingChannel channel;
        FileEncoder(sourcePath, sealedPath, key_, nonce_).encryptFile(channel);

        // Exactly started and failed: no progress report comes before these failures, and no
        // result.
        QCOMPARE(channel.messages.size(), std::size_t { 2 });
        QVERIFY(std::holds_alternative<FileEncoderStarted>(channel.messages.front()));
        QVERIFY(std::holds_alternative<FileEncoderFailed>(channel.messages.back()));
        QVERIFY(!QFile::exists(sealedPath));
    }

    // The sealed file stops growing partway (a file size limit): the failure on the thread that
    // writes ends the run with failed, leaves no file behind and never leaves the reader waiting.
    void aWriteFailurePartwayIsReportedAndLeavesNoSealedFile()
    {
        const QString plainPath = path(u"too-big"_qs);
        const QString sealedPath = path(u"too-big.sealed"_qs);
        // 4 MiB against a 300 KiB file size limit, so writing fails after several chunks have gone
        // through.
        QVERIFY(writeFile(plainPath, randomBytes(4 * 1024 * 1024)));

        rlimit unlimited {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process; the guard puts back both the limit and the handler even when a check returns
        // early.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &unlimited);
            std::signal(SIGXFSZ, handler);
        });
        rlimit limited = unlimited;
        limited.rlim_cur = 300 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        RecordingChannel channel;
        FileEncoder(plainPath, sealedPath, key_, nonce_).encryptFile(channel);

        QVERIFY(std::holds_alternative<FileEncoderFailed>(channel.messages.back()));
        QVERIFY(channel.percentages().size() > 4); // it failed partway, not at the start
        QVERIFY(!QFile::exists(sealedPath));
        // No hidden file whose name starts with the sealed file's name is left behind in the
        // folder either.
        QCOMPARE(QDir(dir_.path()).entryList({ u".too-big.sealed*"_qs }, QDir::Files | QDir::Hidden), QStringList());
    }

    void aClosedChannelEndsTheRunSilently()
    {
        const QString plainPath = path(u"to-stop"_qs);
        const QString sealedPath = path(u"to-stop.sealed"_qs);
        QVERIFY(writeFile(plainPath, randomBytes(10 * 65'536)));

        // Ten chunks are available, but the channel closes after three reports, so the run ends
        // with no result, no failed message and no sealed file.
        ClosingChannel channel(3);
        FileEncoder(plainPath, sealedPath, key_, nonce_).encryptFile(channel);

        QCOMPARE(channel.messages.size(), std::size_t { 4 }); // started and three percentages
        QVERIFY(std::holds_alternative<double>(channel.messages.back()));
        QVERIFY(!QFile::exists(sealedPath));
    }

    void workerReportsOnTheOwnersThread()
    {
        const QByteArray plain = randomBytes(5 * 65'536 + 3);
        const QString plainPath = path(u"worker"_qs);
        const QString sealedPath = path(u"worker.sealed"_qs);
        QVERIFY(writeFile(plainPath, plain));

        FileEncoderWorker worker;
        QStringList events;
        QList<QThread*> threads;
        // Records the thread each report runs on, to show that queued signals reach the test
        // thread.
        connect(&worker, &FileEncoderWorker::started, this, [&] {
            events << u"started"_qs;
            threads << QThread::currentThread();
        });
        connect(&worker, &FileEncoderWorker::progressed, this, [&](double percent) {
            events << QString::number(percent, 'f', 3);
            threads << QThread::currentThread();
        });
        connect(&worker, &FileEncoderWorker::sealed, this, [&] { events << u"sealed"_qs; });
        connect(&worker, &FileEncoderWorker::failed, this, [&] { events << u"failed"_qs; });
        QSignalSpy sealedSpy(&worker, &FileEncoderWorker::sealed);

        // start returns at once and the job runs in the background, so the worker already counts
        // as running.
        worker.start(FileEncoder(plainPath, sealedPath, key_, nonce_));
        QVERIFY(worker.isRunning());
        QVERIFY(sealedSpy.wait(60'000));

        QStringList expected { u"started"_qs };
        // 327 683 bytes give six reports; the last one, at 327 680 bytes, formats as 99.999, and
        // it sits at index 6 after started.
        for (qint64 before = 0; before < plain.size(); before += 65'536) {
            expected << QString::number(static_cast<double>(before) / plain.size() * 100.0, 'f', 3);
        }
        expected << u"sealed"_qs;
        QCOMPARE(events, expected);
        QCOMPARE(events.at(6), u"99.999"_qs);
        QVERIFY(
            std::all_of(threads.cbegin(), threads.cend(), [](QThread* t) { return t == QThread::currentThread(); }));
        // The sealed signal carries the FileEncoderResult, so the checksum can be read from the
        // spy.
        const auto result = sealedSpy.takeFirst().at(0).value<FileEncoderResult>();
        QCOMPARE(result.checksum, sha256(plain));
        QVERIFY(readFile(sealedPath) == wholeStream(plain, key_, nonce_));
        QVERIFY(!worker.isRunning());

        // The same worker takes the next job; a failing one reports failed.
        QSignalSpy failedSpy(&worker, &FileEncoderWorker::failed);
        // The source does not exist, so this second job must end in failed while the worker runs
        // again.
        worker.start(FileEncoder(path(u"gone"_qs), path(u"gone.sealed"_qs), key_, nonce_));
        QVERIFY(failedSpy.wait(60'000));
        QVERIFY(!worker.isRunning());
    }

    void nothingArrivesAfterStopOrDestruction()
    {
        const QString plainPath = path(u"stopped"_qs);
        QVERIFY(writeFile(plainPath, randomBytes(2 * 1024 * 1024)));

        FileEncoderWorker stopped;
        QSignalSpy startedSpy(&stopped, &FileEncoderWorker::started);
        QSignalSpy progressSpy(&stopped, &FileEncoderWorker::progressed);
        QSignalSpy sealedSpy(&stopped, &FileEncoderWorker::sealed);
        stopped.start(FileEncoder(plainPath, path(u"stopped.sealed"_qs), key_, nonce_));
        // stop takes effect at once: the worker no longer counts as running, though its job may
        // still be working in the pool.
        stopped.stop();
        QVERIFY(!stopped.isRunning());

        auto destroyed = std::make_unique<FileEncoderWorker>();
        destroyed->start(FileEncoder(plainPath, path(u"destroyed.sealed"_qs), key_, nonce_));
        // Destroying a worker while its job runs must not crash when that job finishes later.
        destroyed.reset();

        // Waits for the pool's jobs, then flushes posted events, so any signal still queued would
        // be delivered before the count.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(startedSpy.count() + progressSpy.count() + sealedSpy.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFileSealing)
#include "tst_file_sealing.moc"
