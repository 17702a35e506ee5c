// Soak of the MQTT link against a real mosquitto broker: 50 kill/restart cycles on production
// timers. Every few cycles the broker stays away long enough for attempts to fail first.
// Prints the reconnect time after the broker is back, descriptors, RSS and the CPU time the
// process used while the link waited. Then one connection whose host-name lookup takes 10 s:
// the event loop's longest stall meanwhile, beside an idle event loop's over as long. Exits
// non-zero when the link does not come back.
#include "bench_measure.h"
#include "session/mqtt_manager.h"
#include "support/mosquitto_broker.h"
#include "support/test_pki.h"
#include "util/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace vexora;

namespace {

constexpr int cycles = 50;
constexpr int longOutageEvery = 10; // these cycles keep the broker away for 7 s
constexpr int longOutageMs = 7'000;

class CountingListener final : public LinkListener {
public:
    int connected = 0;
    int disconnected = 0;
    std::function<void()> changed;

    void onMQTTSuccessFullyConnected() override { bump(connected); }
    void onMQTTDisconnected() override { bump(disconnected); }
    void onReceive(const MQTTMessage&) override { }

private:
    void bump(int& counter)
    {
        ++counter;
        if (changed) {
            changed();
        }
    }
};

// Runs the event loop until `done` holds or the time is up, without polling.
bool waitFor(CountingListener& listener, const std::function<bool()>& done, int timeoutMs)
{
    if (done()) {
        return true;
    }
    QEventLoop loop;
    listener.changed = [&] {
        if (done()) {
            loop.quit();
        }
    };
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    listener.changed = nullptr;
    return done();
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

qsizetype openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

long rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

// The longest gap of an event loop with nothing to do over `ms`: what the machine alone costs a
// waiting thread (timer wake-ups, a core taken by others), the reference for the stall below.
double idleLoopStallMs(Scheduler& scheduler, int ms)
{
    const bench::StallMeter stalls(scheduler);
    wait(ms);
    return stalls.longestMs();
}

// Connects by the host name "localhost" through a lookup that takes 10 s and reports the event
// loop's longest stall from connect() until the link is up, beside an idle loop's over as long.
bool measureSlowLookup(ConnectionInfo info)
{
    constexpr int lookupMs = 10'000;
    info.host = QStringLiteral("localhost");
    info.clientIdentifier = QStringLiteral("0123456789abcdef065432");
    auto slowLookup = [](const QString&) {
        QThread::msleep(lookupMs);
        return QList<QHostAddress> { QHostAddress(QHostAddress::LocalHost) };
    };
    QtScheduler scheduler;
    const double idleMs = idleLoopStallMs(scheduler, lookupMs);
    CountingListener listener;
    MQTTManager link(info, listener, scheduler, slowLookup);
    QElapsedTimer elapsed;
    elapsed.start();
    bench::StallMeter stalls(scheduler);
    link.connect();
    const bool up = waitFor(
        listener, [&] { return listener.connected == 1; }, lookupMs + 10'000);
    std::printf("host-name lookup of %d s      connected after %.0f ms, longest UI stall %.1f ms (a frame is 16.7)\n",
        lookupMs / 1000, static_cast<double>(elapsed.nsecsElapsed()) / 1e6, stalls.longestMs());
    std::printf(
        "  of it running %.1f ms, waiting for a core %.1f ms; an idle event loop's longest over %d s: %.1f ms\n",
        stalls.longestRunningMs(), stalls.longestWaitingForCoreMs(), lookupMs / 1000, idleMs);
    link.shutdown();
    return up;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet); // the link logs every sign of life

    test::TestPki pki;
    const test::PemIdentity desktop = pki.issueClient(QStringLiteral("desktop"));
    test::MosquittoBroker broker(pki);
    broker.start();

    ConnectionInfo info;
    info.trustedCertificates = pki.caCertificate();
    info.certificateChain = desktop.certificate;
    info.privateKey = desktop.privateKey;
    info.host = broker.host();
    info.port = broker.port();
    info.clientIdentifier = QStringLiteral("0123456789abcdef012345");
    info.userTopic = QStringLiteral("vx/user");
    info.auxTopic = QStringLiteral("vx/aux");

    QtScheduler scheduler;
    CountingListener listener;
    MQTTManager link(info, listener, scheduler);
    link.connect();
    if (!waitFor(
            listener, [&] { return listener.connected == 1; }, 10'000)) {
        std::printf("FAILED: no first connection\n");
        return 1;
    }
    wait(200); // let the first connection settle before the baseline
    const qsizetype fdsBefore = openDescriptors();
    const long rssBefore = rssKiB();

    std::vector<double> afterReturnMs;
    std::vector<double> beyondDelayMs;
    QStringList rssSamples;
    double waitingCpu = 0;
    double waitingWall = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const int disconnects = listener.disconnected;
        const int connects = listener.connected;
        QElapsedTimer sinceLoss;
        broker.kill();
        if (!waitFor(
                listener, [&] { return listener.disconnected > disconnects; }, 10'000)) {
            std::printf("FAILED: cycle %d: the loss was not noticed\n", cycle);
            return 1;
        }
        sinceLoss.start();
        const double cpuAtLoss = cpuSeconds();
        if (cycle % longOutageEvery == longOutageEvery - 1) {
            wait(longOutageMs);
        }
        broker.start();
        QElapsedTimer sinceReturn;
        sinceReturn.start();
        if (!waitFor(
                listener, [&] { return listener.connected > connects; }, 15'000)) {
            std::printf("FAILED: cycle %d: the link did not come back\n", cycle);
            return 1;
        }
        afterReturnMs.push_back(static_cast<double>(sinceReturn.nsecsElapsed()) / 1e6);
        // Each attempt starts 3 s after the previous failure: the rest is the link's own cost.
        const double lossToUp = static_cast<double>(sinceLoss.nsecsElapsed()) / 1e6;
        beyondDelayMs.push_back(std::fmod(lossToUp, 3000.0));
        waitingCpu += cpuSeconds() - cpuAtLoss;
        waitingWall += lossToUp / 1000.0;
        if ((cycle + 1) % longOutageEvery == 0) {
            rssSamples << QString::number(rssKiB());
        }
    }
    wait(200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qsizetype fdsAfter = openDescriptors();
    const long rssAfter = rssKiB();

    std::printf("cycles                       %d (every %dth with a %d s outage), all reconnected\n", cycles,
        longOutageEvery, longOutageMs / 1000);
    std::printf("connections / losses seen    %d / %d\n", listener.connected, listener.disconnected);
    std::printf("reconnect after broker back  median %.0f ms  p90 %.0f ms  max %.0f ms\n",
        percentile(afterReturnMs, 0.5), percentile(afterReturnMs, 0.9), percentile(afterReturnMs, 1.0));
    std::printf("beyond the 3 s delay         median %.1f ms  max %.1f ms\n", percentile(beyondDelayMs, 0.5),
        percentile(beyondDelayMs, 1.0));
    std::printf("file descriptors             before %lld  after %lld\n", static_cast<long long>(fdsBefore),
        static_cast<long long>(fdsAfter));
    std::printf("RSS                          before %ld KiB  after %ld KiB\n", rssBefore, rssAfter);
    std::printf("RSS every %d cycles (KiB)     %s\n", longOutageEvery, qPrintable(rssSamples.join(u' ')));
    std::printf("CPU while waiting            %.3f s over %.1f s (%.2f %%)\n", waitingCpu, waitingWall,
        100.0 * waitingCpu / waitingWall);
    std::printf("socket wake-ups              %llu over %d connections\n",
        static_cast<unsigned long long>(link.socketWakeUps()), listener.connected + listener.disconnected);
    link.shutdown();
    if (!measureSlowLookup(info)) {
        std::printf("FAILED: no connection through the slow lookup\n");
        return 1;
    }
    return fdsAfter > fdsBefore ? 1 : 0;
}
