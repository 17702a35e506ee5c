/*
 * Runs an attempt repeatedly with exponentially growing, randomised waits. start() makes the
 * shared object and runs the first try at once. Each try's Finish carries its try number, and
 * onTryFinished() either ends the run and calls done_ or has wait_ call runTry() after
 * delayAfter(). Callbacks hold only weak references, so a run its owner dropped stops quietly.
 */
#include "util/retry.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vexora {

Millis BackoffPolicy::delayAfter(int failedTries, double r) const
{
    // With the defaults, after 2 failed tries r = 0.5 gives 1000 × 4 = 4000 ms and r = 0 gives
    // 3000 ms. After 5 failures, 32000 × jitter is capped at 30000 unless the jitter is below
    // 0.9375.
    const double jitter = 1.0 + randomizationFactor * (2.0 * r - 1.0);
    const double raw = static_cast<double>(delayFactor.count()) * std::exp2(failedTries) * jitter;
    const double capped = std::min(raw, static_cast<double>(maxDelay.count()));
    // A negative value, possible when randomizationFactor is above 1, becomes zero.
    return Millis { static_cast<Millis::rep>(std::llround(std::max(0.0, capped))) };
}

RandomUnit defaultRandomUnit()
{
    return [] { return QRandomGenerator::global()->generateDouble(); };
}

RetryWithBackoff::RetryWithBackoff(
    Scheduler& scheduler, BackoffPolicy policy, Attempt attempt, ShouldRetry shouldRetry, Done done, RandomUnit random)
    : scheduler_(scheduler)
    , policy_(policy)
    , attempt_(std::move(attempt))
    , shouldRetry_(std::move(shouldRetry))
    , done_(std::move(done))
    , random_(random ? std::move(random) : defaultRandomUnit())
{
}

std::shared_ptr<RetryWithBackoff> RetryWithBackoff::start(
    Scheduler& scheduler, BackoffPolicy policy, Attempt attempt, ShouldRetry shouldRetry, Done done, RandomUnit random)
{
    auto run = std::make_shared<RetryWithBackoff>(
        scheduler, policy, std::move(attempt), std::move(shouldRetry), std::move(done), std::move(random));
    // The first try runs inside start(), so a synchronous attempt may reach done before the caller
    // holds the pointer; shared_from_this in runTry needs the shared_ptr made first.
    run->runTry();
    return run;
}

RetryWithBackoff::Attempt RetryWithBackoff::fromThrowing(std::function<void()> body)
{
    // A normal return reports nullptr, meaning success; any exception becomes the failure.
    return [body = std::move(body)](const Finish& finish) {
        std::exception_ptr failure;
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
        finish(failure);
    };
}

void RetryWithBackoff::cancel()
{
    // onTryFinished then ignores the current try's report, and a pending timer callback starts no
    // try.
    running_ = false;
    wait_.stop();
}

void RetryWithBackoff::runTry()
{
    // The attempt may end the run and drop the owner's reference while it is still running.
    const auto keepAlive = shared_from_this();
    // A report from an older try no longer matches tries_ and is ignored.
    const int tryNumber = ++tries_;
    std::weak_ptr<RetryWithBackoff> weak = weak_from_this();
    // Shared by every copy of this finish, so only the first call of any copy counts.
    auto finished = std::make_shared<bool>(false);
    Finish finish = [weak, tryNumber, finished](std::exception_ptr failure) {
        auto self = weak.lock();
        if (!self || std::exchange(*finished, true)) {
            return; // the run is gone, or this try already reported
        }
        self->onTryFinished(tryNumber, std::move(failure));
    };
    try {
        attempt_(finish);
    } catch (...) {
        // An attempt that throws still reports; if it had already called finish, the flag drops
        // this second report.
        finish(std::current_exception());
    }
}

void RetryWithBackoff::onTryFinished(int tryNumber, std::exception_ptr failure)
{
    if (!running_ || tryNumber != tries_) {
        return;
    }
    // tries_ counts tries made, so with maxAttempts 5 the fifth failure ends the run. An empty
    // shouldRetry retries nothing.
    const bool again = failure && tries_ < policy_.maxAttempts && shouldRetry_ && shouldRetry_(failure);
    if (!again) {
        running_ = false;
        // Keep ourselves alive while `done` runs: it may drop the caller's last reference.
        auto keepAlive = shared_from_this();
        if (done_) {
            done_(failure);
        }
        return;
    }
    // tries_ here is the number of failed tries, so with the defaults the first retry waits about
    // 2000 ms.
    const Millis delay = policy_.delayAfter(tries_, random_());
    std::weak_ptr<RetryWithBackoff> weak = weak_from_this();
    wait_.startSingleShot(scheduler_, delay, [weak] {
        if (auto self = weak.lock(); self && self->running_) {
            self->runTry();
        }
    });
}

} // namespace vexora
