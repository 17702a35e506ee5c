#pragma once

#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlComponent;

namespace vexora {

// Compiles the screens the first frame does not show, one after the other in the QML engine's
// loader thread, once the window has drawn that frame. The first frame then waits for none of
// them, and a Loader that later loads one of them by its URL finds it compiled: the components
// are held here, so the engine keeps them in its cache.
class PagePreloader : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Resolved like a Loader's source: relative to the QML file that declares the preloader.
    Q_PROPERTY(QStringList sources READ sources WRITE setSources NOTIFY sourcesChanged)
    // True once every source has compiled or failed to.
    Q_PROPERTY(bool done READ done NOTIFY doneChanged)
public:
    explicit PagePreloader(QQuickItem* parent = nullptr);

    [[nodiscard]] QStringList sources() const { return sources_; }
    void setSources(const QStringList& sources);
    [[nodiscard]] bool done() const { return done_; }

signals:
    void sourcesChanged();
    void doneChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void start();
    void compileNext();
    static void reportFailure(const QQmlComponent& component);

    QStringList sources_;
    qsizetype next_ = 0;
    bool started_ = false;
    bool done_ = false;
};

} // namespace vexora
