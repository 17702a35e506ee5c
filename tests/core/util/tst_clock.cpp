/*
 * Checks the scheduler interface. ManualScheduler is a virtual clock whose time moves only through
 * advance(), firing due timers in time order. QtScheduler offers the same singleShot, periodic and
 * cancel calls on the real event loop. ScopedTimer holds a single pending task on a scheduler:
 * starting it again drops the previous task, and destroying it cancels the task. The cases pin the
 * order of equal due times, timers added by firing timers, and cancelling from inside a task.
 */
#include "util/clock.h"

#include <QCoreApplication>
#include <QTest>

#include <vector>

using namespace vexora;
using namespace std::chrono_literals;

class TestClock : public QObject {
    Q_OBJECT

private slots:
    void firesDueTimersInTimeOrder()
    {
        // The clock starts at 1000 ms, so each due time is 1000 plus its delay.
        ManualScheduler clock(1000);
        std::vector<QString> fired;
        // Each task records the time it saw, which is its own due time and not the end of the
        // advance.
        clock.singleShot(300ms, [&] { fired.push_back(QStringLiteral("c@%1").arg(clock.nowMs())); });
        clock.singleShot(100ms, [&] { fired.push_back(QStringLiteral("a@%1").arg(clock.nowMs())); });
        clock.singleShot(100ms, [&] { fired.push_back(QStringLiteral("b@%1").arg(clock.nowMs())); });
        clock.singleShot(301ms, [&] { fired.push_back(QStringLiteral("late")); });

        clock.advance(300ms);
        const std::vector<QString> expected { u"a@1100"_qs, u"b@1100"_qs, u"c@1300"_qs };
        // "a" fires before "b" although both are due at 1100: equal due times keep the order they
        // were scheduled in.
        QCOMPARE(fired, expected);
        QCOMPARE(clock.nowMs(), qint64 { 1300 });
        // The 301 ms timer is still waiting, because advance stops at 1300; that leaves 1 ms until
        // it is due.
        QCOMPARE(clock.pendingTimers(), std::size_t { 1 });
        QCOMPARE(clock.msUntilNextTimer(), qint64 { 1 });
    }

    void timersScheduledByTimersFireWithinTheSameAdvance()
    {
        ManualScheduler clock(0);
        std::vector<qint64> fired;
        clock.singleShot(10ms, [&] {
            fired.push_back(clock.nowMs());
            clock.singleShot(5ms, [&] { fired.push_back(clock.nowMs()); });
            clock.singleShot(0ms, [&] { fired.push_back(clock.nowMs()); });
        });
        clock.singleShot(12ms, [&] { fired.push_back(clock.nowMs()); });
        clock.advance(20ms);
        // The 0 ms timer added at 10 fires at 10, before the timer due at 12, and the 5 ms one
        // fires at 15. Timers added during an advance join the same pass in due order.
        QCOMPARE(fired, (std::vector<qint64> { 10, 10, 12, 15 }));
        QCOMPARE(clock.nowMs(), qint64 { 20 });
    }

    void periodicTimersRepeatUntilCancelled()
    {
        ManualScheduler clock(0);
        std::vector<qint64> ticks;
        // The id is declared before periodic() so the task captures it by reference and sees the
        // assigned value when it fires.
        Scheduler::TimerId id = 0;
        id = clock.periodic(30ms, [&] {
            ticks.push_back(clock.nowMs());
            if (ticks.size() == 3) {
                clock.cancel(id);
            }
        });
        clock.advance(1000ms);
        // Each period counts from the previous firing. Cancelling inside the third call stops the
        // timer and leaves nothing pending.
        QCOMPARE(ticks, (std::vector<qint64> { 30, 60, 90 }));
        QCOMPARE(clock.pendingTimers(), std::size_t { 0 });
    }

    void cancelledTimersNeverFire()
    {
        ManualScheduler clock(0);
        int fired = 0;
        const auto id = clock.singleShot(5ms, [&] { ++fired; });
        clock.cancel(id);
        // Cancelling twice, or cancelling an id that was never issued, has no effect.
        clock.cancel(id);
        clock.cancel(12345);
        clock.advance(10ms);
        QCOMPARE(fired, 0);
    }

    void scopedTimerCancelsOnDestructionAndRestart()
    {
        ManualScheduler clock(0);
        int fired = 0;
        {
            ScopedTimer timer;
            timer.startSingleShot(clock, 5ms, [&] { ++fired; });
            QVERIFY(timer.isActive());
        }
        ScopedTimer restarted;
        restarted.startSingleShot(clock, 5ms, [&] { fired += 10; });
        // Restarting drops the pending 5 ms task, so only the 7 ms task runs, and the timer goes
        // inactive after it fires.
        restarted.startSingleShot(clock, 7ms, [&] { fired += 100; });
        clock.advance(10ms);
        QCOMPARE(fired, 100);
        QVERIFY(!restarted.isActive());
    }

    void scopedTimerMayRestartItselfFromItsTask()
    {
        ManualScheduler clock(0);
        ScopedTimer timer;
        std::vector<qint64> fired;
        // A std::function lets the task pass itself back to startSingleShot; each firing schedules
        // the next 4 ms later until three have run.
        std::function<void()> tick = [&] {
            fired.push_back(clock.nowMs());
            if (fired.size() < 3) {
                timer.startSingleShot(clock, 4ms, tick);
            }
        };
        timer.startSingleShot(clock, 4ms, tick);
        clock.advance(100ms);
        QCOMPARE(fired, (std::vector<qint64> { 4, 8, 12 }));
    }

    void qtSchedulerRunsTasksOnTheEventLoop()
    {
        QtScheduler scheduler;
        int single = 0;
        int periodic = 0;
        scheduler.singleShot(1ms, [&] { ++single; });
        Scheduler::TimerId periodicId = 0;
        periodicId = scheduler.periodic(1ms, [&] {
            if (++periodic == 3) {
                scheduler.cancel(periodicId); // cancelling from inside the task is safe
            }
        });
        const auto cancelled = scheduler.singleShot(1ms, [&] { single += 100; });
        scheduler.cancel(cancelled);
        // QTRY_COMPARE keeps the event loop running until the value matches or the wait times out.
        // The task cancelled before it ran must never add 100.
        QTRY_COMPARE(periodic, 3);
        QTRY_COMPARE(single, 1);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const qint64 now = scheduler.nowMs();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        // nowMs must read the wall clock in milliseconds since the epoch, bracketed by two direct
        // reads.
        QVERIFY2(before <= now && now <= after, qPrintable(u"%1 <= %2 <= %3"_qs.arg(before).arg(now).arg(after)));
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
