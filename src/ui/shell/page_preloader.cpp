#include "shell/page_preloader.h"

#include "util/log.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace vexora {

PagePreloader::PagePreloader(QQuickItem* parent)
    : QQuickItem(parent)
{
}

void PagePreloader::setSources(const QStringList& sources)
{
    if (sources_ != sources) {
        sources_ = sources;
        emit sourcesChanged();
    }
}

void PagePreloader::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window && !started_) {
        // Directly where the window allows it, so the loader thread starts while this thread
        // goes on with whatever follows the first frame.
        connect(value.window, &QQuickWindow::frameSwapped, this, &PagePreloader::start, Qt::SingleShotConnection);
    }
}

void PagePreloader::start()
{
    if (started_ || !qmlEngine(this) || !qmlContext(this)) {
        return;
    }
    started_ = true;
    compileNext();
}

// One at a time, in the order given, so the screen needed first is ready soonest.
void PagePreloader::compileNext()
{
    while (next_ < sources_.size()) {
        const QUrl url = qmlContext(this)->resolvedUrl(QUrl(sources_.at(next_++)));
        auto* component = new QQmlComponent(qmlEngine(this), url, QQmlComponent::Asynchronous, this);
        if (component->isLoading()) {
            connect(component, &QQmlComponent::statusChanged, this, [this, component] {
                if (!component->isLoading()) {
                    disconnect(component, &QQmlComponent::statusChanged, this, nullptr);
                    reportFailure(*component);
                    compileNext();
                }
            });
            return;
        }
        reportFailure(*component);
    }
    done_ = true;
    emit doneChanged();
}

void PagePreloader::reportFailure(const QQmlComponent& component)
{
    if (component.isError()) {
        qCWarning(lcUi).noquote() << u"A screen did not compile: "_qs + component.errorString().simplified();
    }
}

} // namespace vexora
