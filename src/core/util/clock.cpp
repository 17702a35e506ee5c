/*
 * Runs timers through one Scheduler interface so that code can use either real or virtual time.
 * ScopedTimer forwards each start to a Scheduler and keeps the returned id, so that it can cancel
 * the timer later. QtScheduler owns one QTimer per id in `timers_`. ManualScheduler keeps
 * `queue_`, ordered by due time and then by scheduling sequence, and `keys_`, which maps each id
 * back to its queue key; every add, cancel and fire updates both maps together. advanceTo fires
 * due entries from the front of `queue_`.
 */
#include "util/clock.h"

#include <QDateTime>
#include <QTimer>

#include <utility>

namespace vexora {

void ScopedTimer::startSingleShot(Scheduler& scheduler, Millis delay, Scheduler::Task task)
{
    // A ScopedTimer holds at most one timer, so any earlier timer is cancelled before the new one
    // starts.
    stop();
    scheduler_ = &scheduler;
    // The timer is over once it has fired; forget it first so the task may restart us.
    id_ = scheduler.singleShot(delay, [this, task = std::move(task)] {
        scheduler_ = nullptr;
        id_ = 0;
        task();
    });
}

void ScopedTimer::startPeriodic(Scheduler& scheduler, Millis interval, Scheduler::Task task)
{
    stop();
    scheduler_ = &scheduler;
    id_ = scheduler.periodic(interval, std::move(task));
}

void ScopedTimer::stop()
{
    // A null scheduler means no timer is held. Clearing both fields afterwards makes a second stop
    // do nothing.
    if (scheduler_ != nullptr) {
        scheduler_->cancel(id_);
    }
    scheduler_ = nullptr;
    id_ = 0;
}

QtScheduler::QtScheduler() = default;
QtScheduler::~QtScheduler() = default;

qint64 QtScheduler::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

Scheduler::TimerId QtScheduler::singleShot(Millis delay, Task task)
{
    return start(delay, false, std::move(task));
}

Scheduler::TimerId QtScheduler::periodic(Millis interval, Task task)
{
    return start(interval, true, std::move(task));
}

Scheduler::TimerId QtScheduler::start(Millis interval, bool repeat, Task task)
{
    // Ids start at 1 and are never reused, so 0, ScopedTimer's idle id, never names a live timer.
    const TimerId id = nextId_++;
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeat);
    timer->setInterval(interval);
    // The timer is the connection's context object, so the connection goes away when the timer is
    // deleted.
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id, repeat, task = std::move(task)] {
        if (!repeat) {
            cancel(id); // deletes the timer later, so this lambda stays valid while it runs
        }
        task();
    });
    timer->start();
    timers_.emplace(id, std::move(timer));
    return id;
}

void QtScheduler::cancel(TimerId id)
{
    // Extracting the node removes the id at once, so a later cancel of the same id finds nothing
    // and does nothing.
    auto node = timers_.extract(id);
    if (!node.empty()) {
        node.mapped()->stop();
        // A cancel from inside the timer's own task must not delete the running lambda.
        node.mapped().release()->deleteLater();
    }
}

ManualScheduler::ManualScheduler(qint64 startMs)
    : now_(startMs)
{
}

Scheduler::TimerId ManualScheduler::singleShot(Millis delay, Task task)
{
    // A negative delay is clamped and becomes due now. An interval of 0 marks the entry as a
    // single shot.
    return add(now_ + std::max<qint64>(0, delay.count()), 0, std::move(task));
}

Scheduler::TimerId ManualScheduler::periodic(Millis interval, Task task)
{
    // The step is at least 1. A step of 0 would re-queue the timer at the current time, and
    // advanceTo would then never leave its loop.
    const qint64 step = std::max<qint64>(1, interval.count());
    return add(now_ + step, step, std::move(task));
}

Scheduler::TimerId ManualScheduler::add(qint64 dueMs, qint64 interval, Task task)
{
    const TimerId id = nextId_++;
    // The sequence breaks ties, so timers due at the same time fire in the order they were
    // scheduled.
    const Key key { dueMs, sequence_++ };
    queue_.emplace(key, Entry { id, interval, std::move(task) });
    keys_.emplace(id, key);
    return id;
}

void ManualScheduler::cancel(TimerId id)
{
    auto found = keys_.find(id);
    if (found == keys_.end()) {
        return;
    }
    queue_.erase(found->second);
    keys_.erase(found);
}

void ManualScheduler::advance(Millis span)
{
    advanceTo(now_ + span.count());
}

void ManualScheduler::advanceTo(qint64 targetMs)
{
    // The front is re-read on every pass, so timers that tasks schedule within the span also fire.
    while (!queue_.empty() && queue_.begin()->first.first <= targetMs) {
        auto node = queue_.extract(queue_.begin());
        Entry entry = std::move(node.mapped());
        // The clock never moves backwards when setNow has already passed this due time.
        now_ = std::max(now_, node.key().first);
        // A periodic timer is re-queued before its task runs, so the task can cancel it through
        // `keys_`. Example: a timer with interval 100 set at time 0, then advanceTo(250), fires at
        // 100 and at 200 and is left due at 300.
        if (entry.interval > 0) {
            const Key next { now_ + entry.interval, sequence_++ };
            keys_[entry.id] = next;
            queue_.emplace(next, Entry { entry.id, entry.interval, entry.task });
        } else {
            keys_.erase(entry.id);
        }
        entry.task();
    }
    now_ = std::max(now_, targetMs);
}

qint64 ManualScheduler::msUntilNextTimer() const
{
    // The result is 0 rather than negative when setNow has jumped past the due time.
    return queue_.empty() ? -1 : std::max<qint64>(0, queue_.begin()->first.first - now_);
}

} // namespace vexora
