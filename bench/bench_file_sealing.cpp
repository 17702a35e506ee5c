// Seals a 150 MiB file on the sealing worker (one pass: read, SHA-256, Salsa20, write) and, in
// the same run on the same file, the two passes a script would make: `openssl dgst -sha256`, then
// `cp`, started as processes and timed together. Rounds alternate; the fastest of each side is
// the least disturbed. Also prints how far a sealing run lifts the process's peak resident memory
// above the idle process, the longest stall of the event loop that takes the worker's reports, and
// each stage's own throughput on its own (read, SHA-256, Salsa20, write), so that the bound shows.
#include "bench_measure.h"

#include "transfer/file_encoder_worker.h"
#include "transfer/file_keystream.h"
#include "transfer/sha256.h"
#include "util/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sodium.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace vexora;
using namespace vexora::bench;

namespace {

constexpr qint64 fileBytes = 150LL * 1024 * 1024;
constexpr qint64 warmUpBytes = 1024 * 1024;
constexpr int rounds = 3;
constexpr double frameMs = 1000.0 / 60.0;

struct Best {
    qint64 ns = std::numeric_limits<qint64>::max();
    void add(qint64 run) { ns = std::min(ns, run); }
    [[nodiscard]] double mbPerSecond() const
    {
        return static_cast<double>(fileBytes) / 1e6 / (static_cast<double>(ns) / 1e9);
    }
};

struct SealRun {
    bool ok = false;
    qint64 ns = 0;
    qint64 cpuNs = 0;
    QByteArray checksum;
    double stallMs = 0;
    // Peak resident memory during the run minus the resident memory just before it; -1 when the
    // kernel cannot reset its high-water mark.
    long peakAboveKib = -1;
};

// One sealing run as the upload does it: a worker of the thread pool seals, this thread's event
// loop takes every report. The high-water mark is reset to the resident size of the idle process
// just before the start, so the peak read afterwards is what the run itself added: the worker's
// buffers and any report queued on this thread, whichever thread holds them.
SealRun sealOnWorker(
    const QString& plain, const QString& sealed, const QByteArray& key, const QByteArray& nonce, Scheduler& scheduler)
{
    SealRun run;
    FileEncoderWorker worker;
    QEventLoop loop;
    QObject::connect(&worker, &FileEncoderWorker::sealed, &loop, [&](const FileEncoderResult& result) {
        run.ok = true;
        run.checksum = result.checksum;
        loop.quit();
    });
    QObject::connect(&worker, &FileEncoderWorker::failed, &loop, &QEventLoop::quit);
    const QString self = u"self"_qs;
    const bool peakReset = resetPeakResident();
    const long idleKib = statusKib(self, u"VmRSS"_qs);
    StallMeter stall(scheduler);
    const qint64 cpuBefore = cpuNs(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    worker.start(FileEncoder(plain, sealed, key, nonce));
    loop.exec();
    run.ns = timer.nsecsElapsed();
    run.cpuNs = cpuNs(RUSAGE_SELF) - cpuBefore;
    run.stallMs = stall.longestMs();
    if (peakReset) {
        run.peakAboveKib = statusKib(self, u"VmHWM"_qs) - idleKib;
    }
    return run;
}

bool runProcess(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool ok
        = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
    }
    if (output != nullptr) {
        *output = process.readAllStandardOutput();
    }
    return ok;
}

// The reference: the digest in one pass, the copy in another. Returns the elapsed time of both,
// or -1; `digestHex` gets the digest openssl printed, `cpu` the processor time of both.
qint64 digestThenCopy(const QString& plain, const QString& copy, QByteArray& digestHex, qint64& cpu)
{
    QByteArray output;
    const qint64 cpuBefore = cpuNs(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    if (!runProcess(u"openssl"_qs, { u"dgst"_qs, u"-sha256"_qs, plain }, &output)
        || !runProcess(u"cp"_qs, { plain, copy })) {
        return -1;
    }
    const qint64 ns = timer.nsecsElapsed();
    cpu = cpuNs(RUSAGE_CHILDREN) - cpuBefore;
    digestHex = output.trimmed().split('=').constLast().trimmed();
    return ns;
}

// Each stage of a sealing run alone over 150 MiB in 1 MiB steps, best of `rounds`: what bounds a
// run. Reading and writing go through the page cache as the run's own do.
struct Stages {
    Best read;
    Best sha256;
    Best salsa20;
    Best write;
};

constexpr qint64 stageStep = 1024 * 1024;

template <typename Step> qint64 timeSteps(Step step)
{
    QElapsedTimer timer;
    timer.start();
    for (qint64 done = 0; done < fileBytes; done += stageStep) {
        if (!step()) {
            return -1;
        }
    }
    return timer.nsecsElapsed();
}

bool measureStages(
    const QString& plain, const QString& scratch, const QByteArray& key, const QByteArray& nonce, Stages& stages)
{
    QByteArray buffer(stageStep, Qt::Uninitialized);
    randombytes_buf(buffer.data(), static_cast<size_t>(buffer.size()));
    const int in = ::open(QFile::encodeName(plain).constData(), O_RDONLY | O_CLOEXEC);
    const qint64 readNs = in < 0 ? -1 : timeSteps([&] { return ::read(in, buffer.data(), stageStep) == stageStep; });
    if (in >= 0) {
        ::close(in);
    }
    Sha256 sha;
    const qint64 shaNs = timeSteps([&] {
        sha.update(buffer.constData(), stageStep);
        return true;
    });
    (void)sha.finish();
    FileKeystream stream(key, nonce);
    const qint64 salsaNs
        = timeSteps([&] { return stream.encipherInPlace(buffer.data(), stageStep, false) == stageStep; });
    QFile::remove(scratch);
    const int out = ::open(QFile::encodeName(scratch).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const qint64 writeNs
        = out < 0 ? -1 : timeSteps([&] { return ::write(out, buffer.constData(), stageStep) == stageStep; });
    if (out >= 0) {
        ::close(out);
    }
    QFile::remove(scratch);
    if (readNs < 0 || writeNs < 0) {
        return false;
    }
    stages.read.add(readNs);
    stages.sha256.add(shaNs);
    stages.salsa20.add(salsaNs);
    stages.write.add(writeNs);
    return true;
}

double seconds(const Best& best)
{
    return static_cast<double>(best.ns) / 1e9;
}

void printStages(const Stages& stages, const Best& ours)
{
    std::printf("  each stage alone over 150 MiB in 1 MiB steps, best of %d:\n", rounds);
    std::printf("    read (page cache)  %7.1f MB/s\n", stages.read.mbPerSecond());
    std::printf("    SHA-256            %7.1f MB/s\n", stages.sha256.mbPerSecond());
    std::printf("    Salsa20            %7.1f MB/s\n", stages.salsa20.mbPerSecond());
    std::printf("    write (new file)   %7.1f MB/s\n", stages.write.mbPerSecond());
    const double front = seconds(stages.read) + seconds(stages.sha256);
    const double back = seconds(stages.salsa20) + seconds(stages.write);
    std::printf("    one thread, stages in a row: %.3f s; read+SHA-256 %.3f s beside Salsa20+write %.3f s; "
                "ours %.3f s\n",
        front + back, front, back, seconds(ours));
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
    QTemporaryDir dir;
    const QString plain = dir.filePath(u"plain.bin"_qs);
    const QString warmUp = dir.filePath(u"warm-up.bin"_qs);
    const QString sealed = dir.filePath(u"sealed.bin"_qs);
    const QString copy = dir.filePath(u"copy.bin"_qs);
    if (!dir.isValid() || !writeRandomFile(plain, fileBytes) || !writeRandomFile(warmUp, warmUpBytes)) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 1;
    }
    QByteArray key(32, Qt::Uninitialized);
    QByteArray nonce(8, Qt::Uninitialized);
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    randombytes_buf(nonce.data(), static_cast<size_t>(nonce.size()));
    QtScheduler scheduler;

    // Idle means ready to seal: the pool's thread, its allocator and the crypto code already exist.
    if (!sealOnWorker(warmUp, sealed, key, nonce, scheduler).ok) {
        std::fprintf(stderr, "sealing failed\n");
        return 1;
    }
    Best ours;
    Best reference;
    Best oursCpu;
    Best referenceCpu;
    Stages stages;
    double stallMs = 0;
    long peakAboveKib = 0;
    for (int round = 0; round < rounds; ++round) {
        QFile::remove(sealed);
        const SealRun run = sealOnWorker(plain, sealed, key, nonce, scheduler);
        QFile::remove(copy);
        QByteArray digestHex;
        qint64 referenceCpuNs = 0;
        const qint64 referenceNs = digestThenCopy(plain, copy, digestHex, referenceCpuNs);
        if (!run.ok || referenceNs < 0 || run.checksum.toHex() != digestHex) {
            std::fprintf(stderr, "sealing failed or its checksum differs from openssl's\n");
            return 1;
        }
        if (!measureStages(plain, copy, key, nonce, stages)) {
            std::fprintf(stderr, "cannot time the stages\n");
            return 1;
        }
        ours.add(run.ns);
        reference.add(referenceNs);
        oursCpu.add(run.cpuNs);
        referenceCpu.add(referenceCpuNs);
        stallMs = std::max(stallMs, run.stallMs);
        peakAboveKib = run.peakAboveKib < 0 ? -1 : std::max(peakAboveKib, run.peakAboveKib);
    }

    std::printf("sealing 150 MiB, best of %d rounds\n", rounds);
    std::printf("  ours: one pass (read, SHA-256, Salsa20, write) on the worker  %7.1f MB/s\n", ours.mbPerSecond());
    std::printf(
        "  reference: openssl dgst -sha256, then cp (two processes)      %7.1f MB/s\n", reference.mbPerSecond());
    std::printf("  sealing time ratio ours / reference  %.2f  (goal <= 1.00)\n",
        static_cast<double>(ours.ns) / static_cast<double>(reference.ns));
    if (peakAboveKib < 0) {
        std::printf("  sealing peak memory above idle: not measurable here (no /proc/self/clear_refs)\n");
    } else {
        std::printf("  sealing peak memory above idle  %ld KiB  (goal <= 1024 KiB)\n", peakAboveKib);
    }
    std::printf("  longest UI-thread stall while sealing  %.1f ms  (goal <= %.1f ms)\n", stallMs, frameMs);
    // On a busy machine the two stages cannot run side by side; the processor time shows the work.
    std::printf("  processor time, all threads: ours %.3f s, reference %.3f s, ratio %.2f\n", seconds(oursCpu),
        seconds(referenceCpu), static_cast<double>(oursCpu.ns) / static_cast<double>(referenceCpu.ns));
    printStages(stages, ours);
    return 0;
}
