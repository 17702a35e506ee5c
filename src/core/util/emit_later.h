#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace vexora {

// Change streams deliver after the emitting step has finished: the emission is queued on the
// emitter's thread and dropped if the emitter is gone by then.
template <typename Functor> void emitLater(QObject* emitter, Functor&& emission)
{
    QMetaObject::invokeMethod(emitter, std::forward<Functor>(emission), Qt::QueuedConnection);
}

} // namespace vexora
