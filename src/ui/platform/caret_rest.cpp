#include "platform/caret_rest.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWindow>

namespace vexora {

CaretRest::CaretRest(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , scheduler_(scheduler)
    , blinkMs_(QGuiApplication::styleHints()->cursorFlashTime())
{
    QCoreApplication::instance()->installEventFilter(this);
    wake();
}

CaretRest::~CaretRest()
{
    QCoreApplication::instance()->removeEventFilter(this);
    QGuiApplication::styleHints()->setCursorFlashTime(blinkMs_);
}

bool CaretRest::eventFilter(QObject* watched, QEvent* event)
{
    // Input reaches a window before its items: one look per key or click.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
        if (qobject_cast<QWindow*>(watched)) {
            wake();
        }
        break;
    default:
        break;
    }
    return false;
}

void CaretRest::wake()
{
    if (resting_) {
        resting_ = false;
        QGuiApplication::styleHints()->setCursorFlashTime(blinkMs_);
    }
    timer_.startSingleShot(scheduler_, restAfter, [this] { rest(); });
}

void CaretRest::rest()
{
    resting_ = true;
    // A flash time of 0 shows the caret without blinking.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

} // namespace vexora
