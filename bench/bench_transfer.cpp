// Upload and download of a 150 MiB file to phone-sim's object server over loopback mutual TLS,
// next to curl doing the same transfers in the same run: curl PATCHes the same 10 MiB chunks
// and GETs the same object. Prints MB/s, the ratio to curl, the peak memory of each side and
// the longest stall of our event loop while our transfer runs.
#include "object_server_process.h"

#include "session/master_controller.h"
#include "transfer/custom_tus_client.h"
#include "transfer/download_register.h"
#include "util/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sodium.h>
#include <sys/resource.h>

#include <cstdio>
#include <limits>

using namespace vexora;
using namespace vexora::testing;

namespace {

constexpr qint64 fileBytes = 150LL * 1024 * 1024;
constexpr qint64 chunkBytes = CustomTusClient::defaultChunkSize;
constexpr int curlTimeoutMs = 300'000;

double mib(long kib)
{
    return static_cast<double>(kib) / 1024.0;
}

long peakRssKib()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double mbPerSecond(qint64 bytes, qint64 ns)
{
    return static_cast<double>(bytes) / 1e6 / (static_cast<double>(ns) / 1e9);
}

bool writeRandomFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray piece(1024 * 1024, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += piece.size()) {
        randombytes_buf(piece.data(), static_cast<size_t>(piece.size()));
        if (file.write(piece.constData(), std::min<qint64>(piece.size(), size - written)) < 0) {
            return false;
        }
    }
    return true;
}

bool splitIntoChunks(const QString& path, const QString& dir, QStringList& chunks)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (int index = 0; !source.atEnd(); ++index) {
        const QString chunkPath = QDir(dir).filePath(u"chunk%1"_qs.arg(index));
        QFile chunk(chunkPath);
        if (!chunk.open(QIODevice::WriteOnly) || chunk.write(source.read(chunkBytes)) < 0) {
            return false;
        }
        chunks.append(chunkPath);
    }
    return true;
}

// The longest gap between ticks of a 1 ms timer on the event loop while `run` lasts.
class StallMeter {
public:
    explicit StallMeter(Scheduler& scheduler)
    {
        clock_.start();
        timer_.startPeriodic(scheduler, Millis(1), [this] {
            const qint64 now = clock_.nsecsElapsed();
            longestNs_ = std::max(longestNs_, now - lastNs_);
            lastNs_ = now;
        });
    }
    [[nodiscard]] double longestMs() const { return static_cast<double>(longestNs_) / 1e6; }

private:
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
    ScopedTimer timer_;
};

struct CurlRun {
    bool ok = false;
    qint64 ns = 0;
    long peakKib = 0;
    QByteArray output;
};

// The high-water mark of a running process's resident memory. The kernel's figure for a reaped
// child also counts what the child inherited from us before exec, so it is read while curl runs.
long residentHighWaterKib(qint64 pid)
{
    QFile status(u"/proc/%1/status"_qs.arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    static const QRegularExpression hwm(u"VmHWM:\\s*(\\d+)"_qs);
    return hwm.match(QString::fromLatin1(status.readAll())).captured(1).toLong();
}

CurlRun runCurl(const QStringList& arguments)
{
    CurlRun run;
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(u"curl"_qs, arguments);
    const qint64 pid = curl.processId();
    while (!curl.waitForFinished(2) && curl.state() != QProcess::NotRunning && timer.elapsed() < curlTimeoutMs) {
        run.peakKib = std::max(run.peakKib, residentHighWaterKib(pid));
    }
    run.ok = curl.state() == QProcess::NotRunning && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    run.ns = timer.nsecsElapsed();
    run.output = curl.readAllStandardOutput();
    if (!run.ok) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
    }
    return run;
}

QStringList tlsArguments(const TransferPki& pki)
{
    return { u"-sS"_qs, u"--fail"_qs, u"--cacert"_qs, pki.path(u"ca.pem"_qs), u"--cert"_qs, pki.path(u"client.pem"_qs),
        u"--key"_qs, pki.path(u"client.key"_qs) };
}

constexpr int rounds = 3;

// The best of several runs of one side of a comparison.
struct Side {
    qint64 bestNs = std::numeric_limits<qint64>::max();
    long peakKib = 0; // resident high-water mark
    long aboveKib = 0; // how far our high-water mark rose during the transfer
    double stallMs = 0; // longest gap of our event loop during the transfer

    void add(qint64 ns) { bestNs = std::min(bestNs, ns); }
};

bool uploadOurs(const QString& file, const ObjectServerProcess& server, const TransferPki& pki, Scheduler& scheduler,
    Side& side, QString& objectId)
{
    const long before = peakRssKib();
    CustomTusClient client(file, server.baseUrl(), pki.client(), u"sealed"_qs);
    QEventLoop loop;
    bool uploaded = false;
    QObject::connect(&client, &CustomTusClient::completed, &loop, [&] {
        uploaded = true;
        loop.quit();
    });
    QObject::connect(&client, &CustomTusClient::failed, &loop, &QEventLoop::quit);
    StallMeter stall(scheduler);
    QElapsedTimer timer;
    timer.start();
    client.upload();
    loop.exec();
    side.add(timer.nsecsElapsed());
    side.stallMs = std::max(side.stallMs, stall.longestMs());
    side.peakKib = peakRssKib();
    side.aboveKib = std::max(side.aboveKib, side.peakKib - before);
    objectId = CustomTusClient::lastPathSegment(client.uploadUrl());
    if (!uploaded) {
        std::fprintf(stderr, "our upload failed\n");
    }
    return uploaded;
}

// The same Create, then the same 10 MiB PATCHes on one connection.
bool uploadWithCurl(const QStringList& chunks, const ObjectServerProcess& server, const TransferPki& pki, Side& side)
{
    const CurlRun create = runCurl(tlsArguments(pki)
        + QStringList { u"-o"_qs, u"/dev/null"_qs, u"-D"_qs, u"-"_qs, u"-X"_qs, u"POST"_qs, u"-H"_qs,
            u"Tus-Resumable: 1.0.0"_qs, u"-H"_qs, u"Upload-Length: %1"_qs.arg(fileBytes), u"-H"_qs,
            u"Upload-Metadata: filename Y3VybA=="_qs, server.baseUrl().toString() });
    static const QRegularExpression locationHeader(u"(?im)^location:\\s*(\\S+)"_qs);
    const QString uploadUrl = locationHeader.match(QString::fromLatin1(create.output)).captured(1);
    QStringList patches;
    for (qsizetype index = 0; index < chunks.size(); ++index) {
        if (index > 0) {
            patches << u"--next"_qs;
        }
        patches << tlsArguments(pki)
                << QStringList { u"-o"_qs, u"/dev/null"_qs, u"-X"_qs, u"PATCH"_qs, u"-H"_qs, u"Expect:"_qs, u"-H"_qs,
                       u"Tus-Resumable: 1.0.0"_qs, u"-H"_qs, u"Upload-Offset: %1"_qs.arg(index * chunkBytes), u"-H"_qs,
                       u"Content-Type: application/offset+octet-stream"_qs, u"-T"_qs, chunks.at(index), uploadUrl };
    }
    const CurlRun patch = runCurl(patches);
    if (!create.ok || uploadUrl.isEmpty() || !patch.ok) {
        std::fprintf(stderr, "curl upload failed\n");
        return false;
    }
    side.add(create.ns + patch.ns);
    side.peakKib = std::max({ side.peakKib, create.peakKib, patch.peakKib });
    return true;
}

// Downloads and unseals into the transfer folder; each round is an entry of its own.
bool downloadOurs(const QString& objectId, int round, Scheduler& scheduler, Side& side)
{
    const QByteArray key(32, '\x01');
    const QByteArray nonce(8, '\x02');
    DownloadRegisterEntry* entry = DownloadRegister::instance().getFile(
        objectId, u"downloaded.bin"_qs, QByteArray(32, static_cast<char>(round)), key, nonce);
    QEventLoop loop;
    QObject::connect(entry, &DownloadRegisterEntry::ready, &loop, &QEventLoop::quit);
    QObject::connect(entry, &DownloadRegisterEntry::error, &loop, &QEventLoop::quit);
    const long before = peakRssKib();
    StallMeter stall(scheduler);
    QElapsedTimer timer;
    timer.start();
    entry->startDownload();
    loop.exec();
    side.add(timer.nsecsElapsed());
    side.stallMs = std::max(side.stallMs, stall.longestMs());
    side.peakKib = peakRssKib();
    side.aboveKib = std::max(side.aboveKib, side.peakKib - before);
    if (!entry->isReady || QFileInfo(entry->filePath).size() != fileBytes) {
        std::fprintf(stderr, "our download failed\n");
        return false;
    }
    return true;
}

// A GET of the same object into a file.
bool downloadWithCurl(const QString& objectId, const QString& target, const ObjectServerProcess& server,
    const TransferPki& pki, Side& side)
{
    const CurlRun get
        = runCurl(tlsArguments(pki) + QStringList { u"-o"_qs, target, server.baseUrl().toString() + objectId });
    side.add(get.ns);
    side.peakKib = std::max(side.peakKib, get.peakKib);
    return get.ok;
}

void report(const char* what, const Side& ours, const Side& curl)
{
    const double oursMbs = mbPerSecond(fileBytes, ours.bestNs);
    const double curlMbs = mbPerSecond(fileBytes, curl.bestNs);
    std::printf("%-8s ours %7.1f MB/s  curl %7.1f MB/s  ratio %.2f  peak RSS ours %.1f MiB (+%.1f MiB during the "
                "transfer), curl %.1f MiB  longest UI stall %.1f ms\n",
        what, oursMbs, curlMbs, oursMbs / curlMbs, mib(ours.peakKib), mib(ours.aboveKib), mib(curl.peakKib),
        ours.stallMs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtInfoMsg && type != QtDebugMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
        }
    });
    QTemporaryDir work;
    qputenv("TMPDIR", work.path().toLocal8Bit());
    const TransferPki pki;
    ObjectServerProcess server(pki);
    if (!pki.isValid() || !server.isRunning()) {
        std::fprintf(stderr, "cannot start the object server: %s\n", qPrintable(server.error()));
        return 1;
    }
    const QString file = work.filePath(u"sealed.bin"_qs);
    QStringList chunks;
    if (!writeRandomFile(file, fileBytes) || !splitIntoChunks(file, work.path(), chunks)) {
        std::fprintf(stderr, "cannot write the test file\n");
        return 1;
    }
    QtScheduler scheduler;
    MasterController::instance().tlsInfo = pki.client();
    DownloadRegister::instance().setObjectServerUrl(server.baseUrl());

    // Rounds alternate ours and curl; the fastest round of each is the least disturbed one.
    Side upload;
    Side curlUpload;
    Side download;
    Side curlDownload;
    QString objectId;
    for (int round = 0; round < rounds; ++round) {
        if (!uploadOurs(file, server, pki, scheduler, upload, objectId)
            || !uploadWithCurl(chunks, server, pki, curlUpload) || !downloadOurs(objectId, round, scheduler, download)
            || !downloadWithCurl(objectId, work.filePath(u"curl.bin"_qs), server, pki, curlDownload)) {
            return 1;
        }
    }
    report("upload", upload, curlUpload);
    report("download", download, curlDownload);
    DownloadRegister::resetForTests();
    return 0;
}
