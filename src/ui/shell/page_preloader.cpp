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
    QQmlEngine* engine = qmlEngine(this);
    const QQmlContext* context = qmlContext(this);
    if (started_ || !engine || !context) {
        return;
    }
    started_ = true;
    for (const QString& source : std::as_const(sources_)) {
        auto* component
            = new QQmlComponent(engine, context->resolvedUrl(QUrl(source)), QQmlComponent::Asynchronous, this);
        if (component->isLoading()) {
            ++loading_;
            connect(component, &QQmlComponent::statusChanged, this, [this, component] {
                if (!component->isLoading()) {
                    disconnect(component, &QQmlComponent::statusChanged, this, nullptr);
                    settle(component);
                }
            });
        } else {
            reportFailure(*component);
        }
    }
    if (loading_ == 0) {
        emit doneChanged();
    }
}

void PagePreloader::settle(const QQmlComponent* component)
{
    reportFailure(*component);
    if (--loading_ == 0) {
        emit doneChanged();
    }
}

void PagePreloader::reportFailure(const QQmlComponent& component)
{
    if (component.isError()) {
        qCWarning(lcUi).noquote() << u"A screen did not compile: "_qs + component.errorString().simplified();
    }
}

} // namespace vexora
