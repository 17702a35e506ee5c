/*
 * Checks retrying with backoff. BackoffPolicy::delayAfter gives the wait after a number of failed
 * tries for a random value in [0, 1). RetryWithBackoff runs an attempt, waits on a scheduler
 * between retried failures and reports the outcome to a callback. An attempt ends by calling
 * Finish with an exception_ptr, where null means success. fromThrowing adapts a throwing function
 * to that form, and retryOn<E> picks which failures are retried. The last argument, when given,
 * supplies the random value, and ManualScheduler drives time so each try's timestamp can be
 * checked.
 */
#include "util/retry.h"

#include <QTest>

#include <stdexcept>
#include <vector>

using namespace vexora;
using namespace std::chrono_literals;

namespace {

// Only this type is retried by retryOn<Retryable>; any other exception ends the run.
struct Retryable : std::runtime_error {
    Retryable()
        : std::runtime_error("again")
    {
    }
};

} // namespace

class TestRetry : public QObject {
    Q_OBJECT

private slots:
    // Each row bounds the delay for any random value. The delay is factor doubled once per failed
    // try, spread by up to 25% either way and then capped. For example, 1000 after one try gives
    // 2000, within [1500, 2500]. The cap applies after the spread: 200 << 5 = 6400 spreads to
    // [4800, 8000], which becomes [4800, 5000].
    void delayStaysWithinTheJitterBand_data()
    {
        QTest::addColumn<int>("failedTries");
        QTest::addColumn<qint64>("factor");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::newRow("message, after 1st")
            << 1 << qint64 { 1000 } << qint64 { 30000 } << qint64 { 1500 } << qint64 { 2500 };
        QTest::newRow("message, after 2nd")
            << 2 << qint64 { 1000 } << qint64 { 30000 } << qint64 { 3000 } << qint64 { 5000 };
        QTest::newRow("message, after 4th")
            << 4 << qint64 { 1000 } << qint64 { 30000 } << qint64 { 12000 } << qint64 { 20000 };
        QTest::newRow("message, capped") << 5 << qint64 { 1000 } << qint64 { 30000 } << qint64 { 24000 }
                                         << qint64 { 30000 };
        QTest::newRow("poll, after 1st") << 1 << qint64 { 200 } << qint64 { 5000 } << qint64 { 300 } << qint64 { 500 };
        QTest::newRow("poll, after 4th") << 4 << qint64 { 200 } << qint64 { 5000 } << qint64 { 2400 }
                                         << qint64 { 4000 };
        QTest::newRow("poll, capped at 5 s")
            << 5 << qint64 { 200 } << qint64 { 5000 } << qint64 { 4800 } << qint64 { 5000 };
        QTest::newRow("many tries stay capped")
            << 299 << qint64 { 200 } << qint64 { 15000 } << qint64 { 15000 } << qint64 { 15000 };
    }

    void delayStaysWithinTheJitterBand()
    {
        QFETCH(int, failedTries);
        QFETCH(qint64, factor);
        QFETCH(qint64, cap);
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        const BackoffPolicy policy { Millis { factor }, 0.25, Millis { cap }, 5 };
        for (const double r : { 0.0, 0.25, 0.5, 0.999999 }) {
            const qint64 delay = policy.delayAfter(failedTries, r).count();
            QVERIFY2(delay >= low && delay <= high, qPrintable(QStringLiteral("r=%1 gave %2").arg(r).arg(delay)));
        }
        // With r = 0.5 there is no spread. The shift is limited to 40 so that 299 tries still give
        // a defined value.
        QCOMPARE(policy.delayAfter(failedTries, 0.5).count(), std::min(cap, factor << std::min(failedTries, 40)));
    }

    void retriesNamedFailuresWithBackoffThenGivesUp()
    {
        ManualScheduler clock(0);
        std::vector<qint64> tries;
        std::exception_ptr outcome;
        bool done = false;
        const auto run = RetryWithBackoff::start(
            clock, BackoffPolicy { 1000ms, 0.25, 30000ms, 5 }, RetryWithBackoff::fromThrowing([&] {
                tries.push_back(clock.nowMs());
                throw Retryable();
            }),
            RetryWithBackoff::retryOn<Retryable>(),
            [&](std::exception_ptr failure) {
                done = true;
                outcome = failure;
            },
            [] { return 0.5; });
        clock.advance(100s);
        // With r = 0.5 the waits are 2000, 4000, 8000 and 16000 ms, giving tries at 0, 2000, 6000,
        // 14000 and 30000. The fifth failure ends the run, matching the policy's limit of 5.
        QCOMPARE(tries, (std::vector<qint64> { 0, 2000, 6000, 14000, 30000 }));
        QVERIFY(done);
        // The outcome passed on is the last Retryable thrown.
        QVERIFY_THROWS_EXCEPTION(Retryable, std::rethrow_exception(outcome));
        QCOMPARE(run->triesMade(), 5);
    }

    void otherFailuresEndAtOnce()
    {
        ManualScheduler clock(0);
        int tries = 0;
        std::exception_ptr outcome;
        const auto run = RetryWithBackoff::start(clock, BackoffPolicy {}, RetryWithBackoff::fromThrowing([&] {
            ++tries;
            throw std::logic_error("broken");
        }),
            RetryWithBackoff::retryOn<Retryable>(), [&](std::exception_ptr failure) { outcome = failure; });
        clock.advance(100s);
        // logic_error is not retried, so one try ends the run and the advance brings no more.
        QCOMPARE(tries, 1);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, std::rethrow_exception(outcome));
    }

    void asynchronousAttemptSucceedsOnALaterTry()
    {
        ManualScheduler clock(0);
        int tries = 0;
        bool succeeded = false;
        const auto run = RetryWithBackoff::start(
            clock, BackoffPolicy { 200ms, 0.25, 5000ms, 190 },
            [&](const RetryWithBackoff::Finish& finish) {
                ++tries;
                // The answer comes later, like a network reply.
                clock.singleShot(
                    50ms, [&, finish] { finish(tries < 3 ? std::make_exception_ptr(Retryable()) : nullptr); });
            },
            RetryWithBackoff::retryOn<Retryable>(), [&](std::exception_ptr failure) { succeeded = !failure; },
            [] { return 0.5; });
        // Each reply arrives 50 ms after its try: the first two fail and the third succeeds, so
        // the run ends with a null failure.
        clock.advance(10s);
        QCOMPARE(tries, 3);
        QVERIFY(succeeded);
        QVERIFY(!run->isRunning());
    }

    void cancelledOrDroppedRunsMakeNoFurtherTry()
    {
        ManualScheduler clock(0);
        int tries = 0;
        bool done = false;
        auto attempt = RetryWithBackoff::fromThrowing([&] {
            ++tries;
            throw Retryable();
        });
        auto run = RetryWithBackoff::start(clock, BackoffPolicy {}, attempt, RetryWithBackoff::retryOn<Retryable>(),
            [&](std::exception_ptr) { done = true; });
        run->cancel();
        clock.advance(100s);
        // After cancel no further try is made, however far time advances.
        QCOMPARE(tries, 1);

        run = RetryWithBackoff::start(clock, BackoffPolicy {}, attempt, RetryWithBackoff::retryOn<Retryable>(),
            [&](std::exception_ptr) { done = true; });
        // Dropping the last handle stops the run as well. The callback never runs, and no timer is
        // left pending.
        run.reset();
        clock.advance(100s);
        QCOMPARE(tries, 2);
        QVERIFY(!done);
        QCOMPARE(clock.pendingTimers(), std::size_t { 0 });
    }
};

QTEST_GUILESS_MAIN(TestRetry)
#include "tst_retry.moc"
