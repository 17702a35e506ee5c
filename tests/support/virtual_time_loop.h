#pragma once

#include "util/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace vexora::test {

// A client on a manual scheduler that talks to real processes over real sockets: the event loop
// turns for the network, and between turns the client's clock moves on `speedUp` times faster
// than the wall clock. A send's 4 s delay or a back-off of half a minute then costs a tenth of
// that, while every real answer still has a tenth of the client's own time-out to arrive. One
// turn never moves the clock by more than `maxStep`, so a loop starved of CPU slows virtual time
// down instead of firing a time-out over answers that are already waiting in a socket.
class VirtualTimeLoop {
public:
    explicit VirtualTimeLoop(ManualScheduler& scheduler, int speedUp = 10, Millis maxStep = Millis { 250 })
        : scheduler_(scheduler)
        , speedUp_(speedUp)
        , maxStep_(maxStep)
    {
    }

    // Turns the event loop, moving virtual time on, until `done` holds; false when it still does
    // not after `realTimeoutMs` of wall-clock time.
    bool runUntil(const std::function<bool()>& done, int realTimeoutMs = 30'000)
    {
        QElapsedTimer real;
        real.start();
        qint64 lastTurnMs = 0;
        while (!done()) {
            if (real.hasExpired(realTimeoutMs)) {
                return done();
            }
            turn();
            const qint64 nowMs = real.elapsed();
            scheduler_.advance(std::min(Millis((nowMs - lastTurnMs) * speedUp_), maxStep_));
            lastTurnMs = nowMs;
        }
        return true;
    }

    // Lets `span` of virtual time pass with the event loop turning, as a client sitting out a
    // wait would see it.
    void run(Millis span)
    {
        const qint64 until = scheduler_.nowMs() + span.count();
        runUntil([this, until] { return scheduler_.nowMs() >= until; }, int(span.count() / speedUp_) + 30'000);
    }

    // Runs what the event loop holds (posted events, ready sockets) without moving the clock.
    static void turn(int waitMs = 5)
    {
        QEventLoop loop;
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    ManualScheduler& scheduler_;
    int speedUp_;
    Millis maxStep_;
};

} // namespace vexora::test
