#pragma once

// Measuring helpers shared by the transfer benchmarks: the event loop's longest stall and the
// process's resident memory as the kernel counts it.
#include "util/clock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <sodium.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace vexora::bench {

// The longest gap between ticks of a 1 ms timer on the event loop while this object lives: how
// long the thread that runs it was kept from drawing a frame. On a shared machine it also counts
// the times the scheduler gave our thread's core to another process; the kernel's account of
// the thread (/proc/thread-self/schedstat) tells that part from the work done on the loop.
class StallMeter {
public:
    explicit StallMeter(Scheduler& scheduler)
        : schedstat_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
    {
        clock_.start();
        last_ = threadTimes();
        timer_.startPeriodic(scheduler, Millis(1), [this] {
            const qint64 now = clock_.nsecsElapsed();
            const ThreadTimes times = threadTimes();
            if (now - lastNs_ > longestNs_) {
                longestNs_ = now - lastNs_;
                longest_ = { times.runningNs - last_.runningNs, times.waitingNs - last_.waitingNs };
            }
            lastNs_ = now;
            last_ = times;
        });
    }
    ~StallMeter()
    {
        if (schedstat_ >= 0) {
            ::close(schedstat_);
        }
    }
    StallMeter(const StallMeter&) = delete;
    StallMeter& operator=(const StallMeter&) = delete;

    [[nodiscard]] double longestMs() const { return static_cast<double>(longestNs_) / 1e6; }
    // Of the longest stall: the time the thread ran on a processor, and the time it was ready
    // but waited for a core. What is left it slept or was blocked.
    [[nodiscard]] double longestRunningMs() const { return static_cast<double>(longest_.runningNs) / 1e6; }
    [[nodiscard]] double longestWaitingForCoreMs() const { return static_cast<double>(longest_.waitingNs) / 1e6; }

private:
    struct ThreadTimes {
        qint64 runningNs = 0;
        qint64 waitingNs = 0;
    };

    [[nodiscard]] ThreadTimes threadTimes() const
    {
        // The kernel's own running total lags by up to a scheduler tick; the thread clock does not.
        timespec running {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &running);
        const qint64 runningNs = qint64 { running.tv_sec } * 1'000'000'000 + running.tv_nsec;
        char text[96] = {};
        if (schedstat_ < 0 || ::pread(schedstat_, text, sizeof text - 1, 0) <= 0) {
            return { runningNs, 0 };
        }
        char* waiting = nullptr;
        std::strtoll(text, &waiting, 10);
        return { runningNs, std::strtoll(waiting, nullptr, 10) };
    }

    int schedstat_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
    ThreadTimes last_;
    ThreadTimes longest_;
    ScopedTimer timer_;
};

// Processor time (user and system, all threads) of this process or of its waited-for children.
inline qint64 cpuNs(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto ns = [](const timeval& t) { return qint64 { t.tv_sec } * 1'000'000'000 + qint64 { t.tv_usec } * 1000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// A "VmRSS" or "VmHWM" figure of /proc/<pid>/status in KiB ("self" for this process), 0 if unknown.
inline long statusKib(const QString& pid, const QString& field)
{
    QFile status(u"/proc/"_qs + pid + u"/status"_qs);
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QRegularExpression line(field + u":\\s*(\\d+)"_qs);
    return line.match(QString::fromLatin1(status.readAll())).captured(1).toLong();
}

// Resets this process's resident high-water mark (VmHWM) to its current resident size, so that a
// later VmHWM tells the peak of what ran in between. Freed memory the allocator still holds goes
// back to the system first: a buffer freed by an earlier run would otherwise count as idle and a
// new run reusing it would seem to cost nothing. False where the kernel does not offer it.
inline bool resetPeakResident()
{
    malloc_trim(0);
    QFile clearRefs(u"/proc/self/clear_refs"_qs);
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// A file of `size` random bytes (incompressible, like a sealed attachment); false if not written.
inline bool writeRandomFile(const QString& path, qint64 size)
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

} // namespace vexora::bench
