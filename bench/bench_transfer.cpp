// Upload and download of a 150 MiB file to phone-sim's object server over loopback mutual TLS,
// next to curl doing the same transfers in the same run. Upload: the same Create and the same
// 10 MiB PATCHes, once as a script would send them (one curl per request, so a connection and a
// handshake each) and once from a single curl that keeps its connection for every PATCH. Download:
// a GET of the same object. Prints MB/s and the ratio to curl, the peak memory our side adds and
// the longest stall of our event loop while our transfer runs.
#include "bench_measure.h"
#include "object_server_process.h"

#include "session/master_controller.h"
#include "transfer/custom_tus_client.h"
#include "transfer/download_register.h"
#include "transfer/file_keystream.h"
#include "transfer/sha256.h"
#include "util/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <limits>

using namespace vexora;
using namespace vexora::testing;
using namespace vexora::bench;

namespace {

constexpr qint64 fileBytes = 150LL * 1024 * 1024;
constexpr qint64 chunkBytes = CustomTusClient::defaultChunkSize;
constexpr int curlTimeoutMs = 300'000;

double mbPerSecond(qint64 bytes, qint64 ns)
{
    return static_cast<double>(bytes) / 1e6 / (static_cast<double>(ns) / 1e9);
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

struct CurlRun {
    bool ok = false;
    qint64 ns = 0;
    QByteArray output;
};

CurlRun runCurl(const QStringList& arguments)
{
    CurlRun run;
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(u"curl"_qs, arguments);
    const bool finished = curl.waitForFinished(curlTimeoutMs);
    run.ns = timer.nsecsElapsed();
    run.ok = finished && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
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

// Processor time so far, user and system, of this process, of its waited-for children (curl) and
// of the object server: on a machine with few cores it tells what a transfer's speed is bound by.
struct ProcessorTime {
    double self = 0;
    double children = 0;
    double server = 0;

    static ProcessorTime now(qint64 serverPid)
    {
        ProcessorTime time;
        time.self = static_cast<double>(cpuNs(RUSAGE_SELF)) / 1e9;
        time.children = static_cast<double>(cpuNs(RUSAGE_CHILDREN)) / 1e9;
        time.server = serverSeconds(serverPid);
        return time;
    }

    // utime and stime of /proc/<pid>/stat, the 14th and 15th fields (after the parenthesised name).
    static double serverSeconds(qint64 pid)
    {
        QFile stat(u"/proc/%1/stat"_qs.arg(pid));
        if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) {
            return 0;
        }
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13) {
            return 0;
        }
        const auto ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
        return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
    }

    ProcessorTime operator-(const ProcessorTime& before) const
    {
        return { self - before.self, children - before.children, server - before.server };
    }
};

// The best of several runs of one side of a comparison.
struct Side {
    qint64 bestNs = std::numeric_limits<qint64>::max();
    long aboveKib = 0; // the most a run lifted our resident memory above what it was before
    double stallMs = 0; // longest gap of our event loop during a run
    ProcessorTime bestProcessor; // spent during the best run

    void add(qint64 ns, const ProcessorTime& spent = {})
    {
        if (ns < bestNs) {
            bestNs = ns;
            bestProcessor = spent;
        }
    }
    [[nodiscard]] double mbPerSecond() const { return ::mbPerSecond(fileBytes, bestNs); }
};

// Runs one of our transfers on this thread's event loop until `done` quits it, measuring time,
// the event loop's longest stall and the peak resident memory above the start.
template <typename Start>
void measure(Side& side, Scheduler& scheduler, const ObjectServerProcess& server, QEventLoop& loop, Start start)
{
    const bool peakReset = resetPeakResident();
    const long beforeKib = statusKib(u"self"_qs, u"VmRSS"_qs);
    StallMeter stall(scheduler);
    const ProcessorTime before = ProcessorTime::now(server.processId());
    QElapsedTimer timer;
    timer.start();
    start();
    loop.exec();
    side.add(timer.nsecsElapsed(), ProcessorTime::now(server.processId()) - before);
    side.stallMs = std::max(side.stallMs, stall.longestMs());
    if (peakReset) {
        side.aboveKib = std::max(side.aboveKib, statusKib(u"self"_qs, u"VmHWM"_qs) - beforeKib);
    }
}

bool uploadOurs(const QString& file, const ObjectServerProcess& server, const TransferPki& pki, Scheduler& scheduler,
    Side& side, QString& objectId)
{
    CustomTusClient client(file, server.baseUrl(), pki.client(), u"sealed"_qs, scheduler);
    QEventLoop loop;
    bool uploaded = false;
    QObject::connect(&client, &CustomTusClient::completed, &loop, [&] {
        uploaded = true;
        loop.quit();
    });
    QObject::connect(&client, &CustomTusClient::failed, &loop, &QEventLoop::quit);
    measure(side, scheduler, server, loop, [&] { client.upload(); });
    objectId = CustomTusClient::lastPathSegment(client.uploadUrl());
    if (!uploaded) {
        std::fprintf(stderr, "our upload failed\n");
    }
    return uploaded;
}

QStringList patchArguments(const TransferPki& pki, qsizetype index, const QString& chunk, const QString& uploadUrl)
{
    return tlsArguments(pki)
        + QStringList { u"-o"_qs, u"/dev/null"_qs, u"-X"_qs, u"PATCH"_qs, u"-H"_qs, u"Expect:"_qs, u"-H"_qs,
              u"Tus-Resumable: 1.0.0"_qs, u"-H"_qs, u"Upload-Offset: %1"_qs.arg(index * chunkBytes), u"-H"_qs,
              u"Content-Type: application/offset+octet-stream"_qs, u"-T"_qs, chunk, uploadUrl };
}

// The same Create, then the same 10 MiB PATCHes: one curl per PATCH, or one curl for all of them
// on one kept connection.
bool uploadWithCurl(const QStringList& chunks, const ObjectServerProcess& server, const TransferPki& pki,
    bool oneConnection, Side& side)
{
    const ProcessorTime before = ProcessorTime::now(server.processId());
    const CurlRun create = runCurl(tlsArguments(pki)
        + QStringList { u"-o"_qs, u"/dev/null"_qs, u"-D"_qs, u"-"_qs, u"-X"_qs, u"POST"_qs, u"-H"_qs,
            u"Tus-Resumable: 1.0.0"_qs, u"-H"_qs, u"Upload-Length: %1"_qs.arg(fileBytes), u"-H"_qs,
            u"Upload-Metadata: filename Y3VybA=="_qs, server.baseUrl().toString() });
    static const QRegularExpression locationHeader(u"(?im)^location:\\s*(\\S+)"_qs);
    const QString uploadUrl = locationHeader.match(QString::fromLatin1(create.output)).captured(1);
    if (!create.ok || uploadUrl.isEmpty()) {
        std::fprintf(stderr, "curl upload failed\n");
        return false;
    }
    qint64 ns = create.ns;
    QStringList together;
    for (qsizetype index = 0; index < chunks.size(); ++index) {
        const QStringList patch = patchArguments(pki, index, chunks.at(index), uploadUrl);
        if (oneConnection) {
            together << (index > 0 ? QStringList { u"--next"_qs } : QStringList {}) << patch;
            continue;
        }
        const CurlRun run = runCurl(patch);
        if (!run.ok) {
            return false;
        }
        ns += run.ns;
    }
    if (oneConnection) {
        const CurlRun run = runCurl(together);
        if (!run.ok) {
            return false;
        }
        ns += run.ns;
    }
    side.add(ns, ProcessorTime::now(server.processId()) - before);
    return true;
}

const QByteArray downloadKey(32, '\x01');
const QByteArray downloadNonce(8, '\x02');

// The SHA-256 of what the object unseals to, which the download checks.
QByteArray unsealedChecksum(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    FileKeystream stream(downloadKey, downloadNonce);
    Sha256 digest;
    while (!file.atEnd()) {
        const QByteArray plain = stream.decipher(file.read(1 << 20), file.atEnd());
        digest.update(plain.constData(), plain.size());
    }
    return digest.finish();
}

// Downloads and unseals into the transfer folder; each round is an entry of its own. The previous
// round's file goes first, as curl's output file is cut to nothing when it opens it: otherwise our
// round alone writes into memory the kernel has not handed out lately, which on this virtual
// machine costs ~0.4 s of processor time per 150 MiB the first time a page is touched.
bool downloadOurs(const QString& objectId, const QByteArray& checksum, const ObjectServerProcess& server,
    Scheduler& scheduler, Side& side, QString& downloaded)
{
    if (!downloaded.isEmpty()) {
        QFile::remove(downloaded);
    }
    DownloadRegister::install(std::make_unique<DownloadRegister>());
    DownloadRegister::instance().setObjectServerUrl(server.baseUrl());
    DownloadRegisterEntry* entry
        = DownloadRegister::instance().getFile(objectId, u"downloaded.bin"_qs, checksum, downloadKey, downloadNonce);
    QEventLoop loop;
    QObject::connect(entry, &DownloadRegisterEntry::ready, &loop, &QEventLoop::quit);
    QObject::connect(entry, &DownloadRegisterEntry::error, &loop, &QEventLoop::quit);
    measure(side, scheduler, server, loop, [&] { entry->startDownload(); });
    if (!entry->isReady || QFileInfo(entry->filePath).size() != fileBytes) {
        std::fprintf(stderr, "our download failed\n");
        return false;
    }
    downloaded = entry->filePath;
    return true;
}

// A GET of the same object into a file.
bool downloadWithCurl(const QString& objectId, const QString& target, const ObjectServerProcess& server,
    const TransferPki& pki, Side& side)
{
    const ProcessorTime before = ProcessorTime::now(server.processId());
    const CurlRun get
        = runCurl(tlsArguments(pki) + QStringList { u"-o"_qs, target, server.baseUrl().toString() + objectId });
    side.add(get.ns, ProcessorTime::now(server.processId()) - before);
    return get.ok;
}

void report(const char* what, const Side& ours, const Side& curl, const char* reference)
{
    std::printf("  %-9s ours %6.1f MB/s  curl %6.1f MB/s  ratio %.2f  (%s)\n", what, ours.mbPerSecond(),
        curl.mbPerSecond(), ours.mbPerSecond() / curl.mbPerSecond(), reference);
}

// What a transfer costs the processors beside curl's: with the object server on the same machine,
// the cores are shared three ways.
void printProcessorTimes(const char* what, const Side& ours, const Side& curl)
{
    std::printf("  %s processor time in the fastest round: ours %.3f s, server %.3f s; curl %.3f s, "
                "server %.3f s; wall ours %.3f s, curl %.3f s\n",
        what, ours.bestProcessor.self, ours.bestProcessor.server, curl.bestProcessor.children,
        curl.bestProcessor.server, static_cast<double>(ours.bestNs) / 1e9, static_cast<double>(curl.bestNs) / 1e9);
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
    qputenv("XDG_CACHE_HOME", work.path().toLocal8Bit());
    qunsetenv("XDG_RUNTIME_DIR");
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
    const ProcessorTime beforeUnsealing = ProcessorTime::now(0);
    const QByteArray checksum = unsealedChecksum(file);
    const double unsealSeconds = (ProcessorTime::now(0) - beforeUnsealing).self;
    QtScheduler scheduler;
    MasterController::install(std::make_unique<MasterController>(scheduler, MqttLinkFactory {}));
    const auto uninstall = qScopeGuard([] {
        DownloadRegister::install(nullptr);
        MasterController::install(nullptr);
    });
    MasterController::instance().tlsInfo = pki.client();

    // Rounds alternate ours and curl; the fastest round of each is the least disturbed one.
    Side upload;
    Side curlPerPatch;
    Side curlOneConnection;
    Side download;
    Side curlDownload;
    QString objectId;
    QString downloaded;
    for (int round = 0; round < rounds; ++round) {
        if (!uploadOurs(file, server, pki, scheduler, upload, objectId)
            || !uploadWithCurl(chunks, server, pki, false, curlPerPatch)
            || !uploadWithCurl(chunks, server, pki, true, curlOneConnection)
            || !downloadOurs(objectId, checksum, server, scheduler, download, downloaded)
            || !downloadWithCurl(objectId, work.filePath(u"curl.bin"_qs), server, pki, curlDownload)) {
            return 1;
        }
    }
    std::printf("transfer of 150 MiB over loopback mutual TLS, best of %d rounds\n", rounds);
    report("upload", upload, curlPerPatch, "goal >= 1.20; curl: one process per 10 MiB PATCH");
    report("upload", upload, curlOneConnection, "curl: one process, one connection for all PATCHes");
    report("download", download, curlDownload, "goal >= 1.00; download + unseal + SHA-256 against curl GET");
    printProcessorTimes("upload", upload, curlOneConnection);
    printProcessorTimes("download", download, curlDownload);
    std::printf("  processor time of reading, unsealing and digesting the 150 MiB alone on one thread: %.3f s\n",
        unsealSeconds);
    std::printf("  our event loop's longest stall: upload %.1f ms, download %.1f ms  (goal <= 16.7 ms)\n",
        upload.stallMs, download.stallMs);
    std::printf("  peak memory our side adds: upload %ld KiB, download %ld KiB\n", upload.aboveKib, download.aboveKib);
    return 0;
}
