#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <utility>

namespace vexora {

// Change streams deliver after the emitting step has finished: the emission is queued on the
// emitter's thread and dropped if the emitter is gone by then.
template <typename Functor> void emitLater(QObject* emitter, Functor&& emission)
{
    QMetaObject::invokeMethod(emitter, std::forward<Functor>(emission), Qt::QueuedConnection);
}

// As emitLater, for the model's change streams, which a burst of packets fires thousands of times
// in one step: the emissions queued in one step share one posted event (each posted event wakes
// the event loop with a system call) and run in the order they were queued, each dropped if its
// emitter is gone by then. Emissions queued while those run wait for the next posted event, as a
// posted event of their own would. Off the application's thread it is plain emitLater.
void emitSoon(QObject* emitter, std::function<void()> emission);

} // namespace vexora
