#pragma once

#include "rules/item_positions.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vexora {

// Anchoring and position reporting for a reversed ListView (item 0 at the bottom): jumps to any
// index with its bottom edge at a fraction of the viewport height, without measuring the items
// before it, and after each frame in which something may have moved reports which items are on
// screen. The first visible item is kept per `storageKey`, and a list shown again under the same
// key starts there.
class ScrollablePositionedList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* list READ list WRITE setList NOTIFY listChanged)
    Q_PROPERTY(QString storageKey READ storageKey WRITE setStorageKey NOTIFY storageKeyChanged)
    Q_PROPERTY(QVariantList itemPositions READ itemPositionsForQml NOTIFY itemPositionsChanged)
public:
    explicit ScrollablePositionedList(QObject* parent = nullptr);

    [[nodiscard]] QQuickItem* list() const { return list_; }
    void setList(QQuickItem* list);
    [[nodiscard]] QString storageKey() const { return storageKey_; }
    void setStorageKey(const QString& key);
    [[nodiscard]] const QList<ItemPosition>& itemPositions() const { return positions_; }
    [[nodiscard]] QVariantList itemPositionsForQml() const;

    // Shows item `index` (clamped to the last) with its bottom edge `alignment` × the viewport
    // height above the viewport's bottom; index 0 at alignment 0 is the newest end of the list.
    Q_INVOKABLE void jumpTo(int index, double alignment = 0);
    // The positions computed now, without waiting for the next frame.
    Q_INVOKABLE void computePositions();

    // The first visible item saved for `key`, if the list was shown under it before.
    [[nodiscard]] static std::optional<ItemPosition> savedPosition(const QString& key);
    static void forgetSavedPositions();

signals:
    void listChanged();
    void storageKeyChanged();
    void itemPositionsChanged();

private slots:
    void markDirty();

private:
    void onFrameSwapped();
    void restoreOnce();
    void alignPendingJump();
    void attachToWindow(QQuickWindow* window);
    [[nodiscard]] int itemCount() const;
    [[nodiscard]] QQuickItem* itemAtIndex(int index) const;
    [[nodiscard]] QList<ItemPosition> laidOutPositions() const;

    QPointer<QQuickItem> list_;
    QPointer<QQuickWindow> window_;
    QString storageKey_;
    QList<ItemPosition> positions_;
    struct PendingJump {
        int index;
        double alignment;
        int passes;
    };
    std::optional<PendingJump> pendingJump_;
    bool dirty_ = true;
    bool restored_ = false;
};

} // namespace vexora
