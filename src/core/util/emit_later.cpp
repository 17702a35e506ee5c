#include "util/emit_later.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <vector>

namespace vexora {

namespace {

struct QueuedEmission {
    QPointer<QObject> emitter;
    std::function<void()> emission;
};

struct EmissionQueue {
    std::vector<QueuedEmission> queued;
    // The application the run of the queue is posted to; null once it has run (or that
    // application is gone, taking the posted event with it).
    QPointer<QCoreApplication> postedTo;
};

// Only the application's thread uses it.
EmissionQueue& emissionQueue()
{
    static EmissionQueue queue;
    return queue;
}

void runQueuedEmissions()
{
    EmissionQueue& queue = emissionQueue();
    queue.postedTo = nullptr;
    std::vector<QueuedEmission> due;
    due.swap(queue.queued);
    for (QueuedEmission& queued : due) {
        if (!queued.emitter.isNull()) {
            queued.emission();
        }
    }
}

} // namespace

void emitSoon(QObject* emitter, std::function<void()> emission)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread()
        || emitter->thread() != application->thread()) {
        emitLater(emitter, std::move(emission));
        return;
    }
    EmissionQueue& queue = emissionQueue();
    if (queue.postedTo != application) {
        queue.postedTo = application;
        QMetaObject::invokeMethod(
            application, [] { runQueuedEmissions(); }, Qt::QueuedConnection);
    }
    queue.queued.push_back(QueuedEmission { emitter, std::move(emission) });
}

} // namespace vexora
