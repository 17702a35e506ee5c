#pragma once

#include "util/clock.h"

#include <exception>
#include <functional>
#include <memory>

namespace vexora {

// Exponential back-off: after the n-th failed try wait
// delayFactor × 2^n × (1 + randomizationFactor × (2r − 1)), r uniform in [0, 1), at most maxDelay.
struct BackoffPolicy {
    Millis delayFactor { 1000 };
    double randomizationFactor = 0.25;
    Millis maxDelay { 30'000 };
    int maxAttempts = 5;

    [[nodiscard]] Millis delayAfter(int failedTries, double r) const;
};

// Uniform in [0, 1).
using RandomUnit = std::function<double()>;
RandomUnit defaultRandomUnit();

// Runs an attempt under a back-off policy on the scheduler. The attempt reports through
// `finish`: nullptr for success, or its failure. A failure that `shouldRetry` accepts is
// tried again after the back-off delay while fewer than maxAttempts tries were made; any
// other failure, and the failure of the last try, ends the run and reaches `done`.
class RetryWithBackoff final : public std::enable_shared_from_this<RetryWithBackoff> {
public:
    using Finish = std::function<void(std::exception_ptr failure)>;
    using Attempt = std::function<void(Finish finish)>;
    using ShouldRetry = std::function<bool(const std::exception_ptr& failure)>;
    using Done = std::function<void(std::exception_ptr failure)>;

    static std::shared_ptr<RetryWithBackoff> start(Scheduler& scheduler, BackoffPolicy policy, Attempt attempt,
        ShouldRetry shouldRetry, Done done, RandomUnit random = {});

    // Turns a function that throws on failure into an attempt.
    static Attempt fromThrowing(std::function<void()> body);

    // Retries the failures of type E only.
    template <typename E> static ShouldRetry retryOn()
    {
        return [](const std::exception_ptr& failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const E&) {
                return true;
            } catch (...) {
                return false;
            }
        };
    }

    // No further try is made and `done` is not called.
    void cancel();
    [[nodiscard]] int triesMade() const { return tries_; }
    [[nodiscard]] bool isRunning() const { return running_; }

    RetryWithBackoff(Scheduler& scheduler, BackoffPolicy policy, Attempt attempt, ShouldRetry shouldRetry, Done done,
        RandomUnit random);

private:
    void runTry();
    void onTryFinished(int tryNumber, std::exception_ptr failure);

    Scheduler& scheduler_;
    BackoffPolicy policy_;
    Attempt attempt_;
    ShouldRetry shouldRetry_;
    Done done_;
    RandomUnit random_;
    ScopedTimer wait_;
    int tries_ = 0;
    bool running_ = true;
};

} // namespace vexora
