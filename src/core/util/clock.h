#pragma once

#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace vexora {

using Millis = std::chrono::milliseconds;

// "Now" in milliseconds since the Unix epoch.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual qint64 nowMs() const = 0;
};

// Timers on the UI thread. Every timer of the client goes through this interface so that
// tests can run them on virtual time.
class Scheduler : public Clock {
public:
    using TimerId = std::uint64_t;
    using Task = std::function<void()>;

    virtual TimerId singleShot(Millis delay, Task task) = 0;
    virtual TimerId periodic(Millis interval, Task task) = 0;
    // Cancelling an unknown, fired or already cancelled timer does nothing.
    virtual void cancel(TimerId id) = 0;
};

// Owns one timer of a scheduler: restarting or destroying it cancels the timer, so an object
// that dies never receives a late tick. Not movable: a running single shot refers to it.
class ScopedTimer {
public:
    ScopedTimer() = default;
    ~ScopedTimer() { stop(); }
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

    void startSingleShot(Scheduler& scheduler, Millis delay, Scheduler::Task task);
    void startPeriodic(Scheduler& scheduler, Millis interval, Scheduler::Task task);
    void stop();
    [[nodiscard]] bool isActive() const { return scheduler_ != nullptr; }

private:
    Scheduler* scheduler_ = nullptr;
    Scheduler::TimerId id_ = 0;
};

// Production scheduler: precise QTimers on the calling thread and the system clock.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    [[nodiscard]] qint64 nowMs() const override;
    TimerId singleShot(Millis delay, Task task) override;
    TimerId periodic(Millis interval, Task task) override;
    void cancel(TimerId id) override;

private:
    TimerId start(Millis interval, bool repeat, Task task);

    TimerId nextId_ = 1;
    std::map<TimerId, std::unique_ptr<QTimer>> timers_;
};

// Virtual time for tests: nothing fires until the test advances the clock; then every due
// timer fires in time order (ties in the order they were scheduled), including timers that
// fired timers schedule within the advanced span.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(qint64 startMs = 1'700'000'000'000);

    [[nodiscard]] qint64 nowMs() const override { return now_; }
    TimerId singleShot(Millis delay, Task task) override;
    TimerId periodic(Millis interval, Task task) override;
    void cancel(TimerId id) override;

    void advance(Millis span);
    void advanceTo(qint64 targetMs);
    // Moves the clock without firing anything (a jump of the wall clock).
    void setNow(qint64 ms) { now_ = ms; }
    [[nodiscard]] std::size_t pendingTimers() const { return queue_.size(); }
    // Time until the next timer is due, or -1 when none is pending.
    [[nodiscard]] qint64 msUntilNextTimer() const;

private:
    struct Entry {
        TimerId id;
        qint64 interval; // 0 for a single shot
        Task task;
    };
    using Key = std::pair<qint64, std::uint64_t>; // due time, scheduling sequence

    TimerId add(qint64 dueMs, qint64 interval, Task task);

    qint64 now_;
    std::uint64_t sequence_ = 0;
    TimerId nextId_ = 1;
    std::map<Key, Entry> queue_;
    std::map<TimerId, Key> keys_;
};

} // namespace vexora
