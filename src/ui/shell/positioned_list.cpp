/*
 * Drives a QML ListView from outside through its properties and invokable methods. Signals from
 * the list mark the positions dirty and request a frame. After each swapped frame, the saved place
 * is restored once, a pending jump is aligned again, and the visible positions are recomputed if
 * dirty. Every instance shares one store of first visible items, keyed by storage key.
 */
#include "shell/positioned_list.h"

#include <QQuickWindow>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace vexora {

namespace {

// ListView.PositionMode
constexpr int positionCenter = 1;
// Bounds the alignment passes of one jump, so items that keep resizing cannot keep it pending.
constexpr int maxAlignPasses = 10;

QHash<QString, ItemPosition>& pageStorage()
{
    // One store for the whole program; its entries stay until forgetSavedPositions clears them.
    static QHash<QString, ItemPosition> storage;
    return storage;
}

double realProperty(const QObject* object, const char* name)
{
    return object->property(name).toReal();
}

} // namespace

ScrollablePositionedList::ScrollablePositionedList(QObject* parent)
    : QObject(parent)
{
}

void ScrollablePositionedList::setList(QQuickItem* list)
{
    if (list_ == list) {
        return;
    }
    if (list_) {
        disconnect(list_, nullptr, this, nullptr);
    }
    list_ = list;
    if (list_) {
        // These are connected by name because QQuickItem itself does not declare these ListView
        // signals.
        for (const char* changed : { SIGNAL(contentYChanged()), SIGNAL(contentHeightChanged()), SIGNAL(heightChanged()),
                 SIGNAL(countChanged()) }) {
            connect(list_, changed, this, SLOT(markDirty()));
        }
        connect(list_, &QQuickItem::windowChanged, this, &ScrollablePositionedList::attachToWindow);
        // The list may already sit in a window, which windowChanged would not report.
        attachToWindow(list_->window());
    }
    markDirty();
    emit listChanged();
}

void ScrollablePositionedList::setStorageKey(const QString& key)
{
    if (storageKey_ == key) {
        return;
    }
    storageKey_ = key;
    // A new key has its own saved place, which is restored on a later frame.
    restored_ = false;
    emit storageKeyChanged();
    markDirty();
}

QVariantList ScrollablePositionedList::itemPositionsForQml() const
{
    QVariantList result;
    for (const ItemPosition& position : positions_) {
        result.append(
            QVariantMap { { u"index"_qs, position.index }, { u"itemLeadingEdge"_qs, position.itemLeadingEdge },
                { u"itemTrailingEdge"_qs, position.itemTrailingEdge } });
    }
    return result;
}

void ScrollablePositionedList::jumpTo(int index, double alignment)
{
    pendingJump_.reset();
    restored_ = true; // a jump asked for wins over the place the list was left at
    // With no list, the count passed is 0; when no target comes back, nothing moves and no jump
    // stays pending.
    const std::optional<int> target = clampedJumpIndex(index, list_ ? itemCount() : 0);
    if (!target) {
        return;
    }
    if (*target == 0 && alignment == 0) {
        QMetaObject::invokeMethod(list_, "positionViewAtBeginning");
        return;
    }
    // Centering first makes the ListView create and lay out the target, which alignPendingJump
    // then measures.
    QMetaObject::invokeMethod(list_, "positionViewAtIndex", Q_ARG(int, *target), Q_ARG(int, positionCenter));
    pendingJump_ = PendingJump { *target, alignment, 0 };
    alignPendingJump();
}

// Items laid out around the target may settle to other heights in the next frames and move it;
// the target is put back where it belongs until it stays (a few passes at most).
void ScrollablePositionedList::alignPendingJump()
{
    QMetaObject::invokeMethod(list_, "forceLayout");
    const QQuickItem* item = itemAtIndex(pendingJump_->index);
    // Passes are counted before the check, so at most ten are made, and the jump is dropped if the
    // target is not laid out.
    if (!item || ++pendingJump_->passes > maxAlignPasses) {
        pendingJump_.reset();
        return;
    }
    const double viewport = list_->height();
    // With a viewport of 600, an item at y 1000 of height 100 and alignment 0.25, wanted is 1100 -
    // 450 = 650. That puts the item's bottom 150 (0.25 × 600) above the viewport's bottom.
    const double wanted = item->y() + item->height() - viewport * (1 - pendingJump_->alignment);
    const double top = realProperty(list_, "originY") - realProperty(list_, "topMargin");
    const double bottom = realProperty(list_, "originY") + realProperty(list_, "contentHeight")
        + realProperty(list_, "bottomMargin") - viewport;
    // max keeps the range valid when the content is shorter than the viewport, pinning contentY at
    // top.
    const double contentY = std::clamp(wanted, top, std::max(top, bottom));
    if (std::abs(contentY - realProperty(list_, "contentY")) < 0.5) {
        // A first pass already in place does not end the jump, because neighbours may still resize
        // in the next frames.
        if (pendingJump_->passes > 1) {
            pendingJump_.reset(); // settled
        }
        return;
    }
    list_->setProperty("contentY", contentY);
}

void ScrollablePositionedList::computePositions()
{
    dirty_ = false;
    if (!list_ || list_->height() <= 0) {
        return;
    }
    QList<ItemPosition> visible = visiblePositions(laidOutPositions());
    // The first visible item is stored on every computation, so the key's entry follows the latest
    // scroll.
    if (const std::optional<ItemPosition> first = firstVisible(visible); first && !storageKey_.isEmpty()) {
        pageStorage().insert(storageKey_, *first);
    }
    if (visible != positions_) {
        positions_ = std::move(visible);
        emit itemPositionsChanged();
    }
}

std::optional<ItemPosition> ScrollablePositionedList::savedPosition(const QString& key)
{
    const auto found = pageStorage().constFind(key);
    return found == pageStorage().cend() ? std::nullopt : std::optional<ItemPosition>(*found);
}

void ScrollablePositionedList::forgetSavedPositions()
{
    pageStorage().clear();
}

void ScrollablePositionedList::markDirty()
{
    dirty_ = true;
    // A requested frame makes onFrameSwapped run even when nothing else redraws.
    if (QQuickWindow* window = list_ ? list_->window() : nullptr) {
        window->update(); // a frame will follow, and the positions after it
    }
}

void ScrollablePositionedList::onFrameSwapped()
{
    // Restoring comes first, so a restored jump gets its next pass in the same frame; positions
    // come last, after any scroll.
    restoreOnce();
    if (pendingJump_ && list_) {
        alignPendingJump();
    }
    if (dirty_) {
        computePositions();
    }
}

void ScrollablePositionedList::restoreOnce()
{
    // Waits for a laid-out list: a jump needs the viewport's height.
    if (restored_ || !list_ || storageKey_.isEmpty() || itemCount() == 0 || list_->height() <= 0) {
        return;
    }
    // Set here as well, so a key with no saved place is not looked up again.
    restored_ = true;
    if (const std::optional<ItemPosition> saved = savedPosition(storageKey_)) {
        jumpTo(saved->index, saved->itemLeadingEdge);
    }
}

void ScrollablePositionedList::attachToWindow(QQuickWindow* window)
{
    if (window_) {
        disconnect(window_, nullptr, this, nullptr);
    }
    window_ = window;
    if (window_) {
        // Queued: with a threaded render loop the frame ends on the render thread.
        connect(window_, &QQuickWindow::frameSwapped, this, &ScrollablePositionedList::onFrameSwapped,
            Qt::QueuedConnection);
    }
}

int ScrollablePositionedList::itemCount() const
{
    return list_->property("count").toInt();
}

QQuickItem* ScrollablePositionedList::itemAtIndex(int index) const
{
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(list_, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item;
}

QList<ItemPosition> ScrollablePositionedList::laidOutPositions() const
{
    const auto* content = list_->property("contentItem").value<QQuickItem*>();
    if (!content) {
        return {};
    }
    const double viewport = list_->height();
    QList<ItemPosition> laidOut;
    for (QQuickItem* child : content->childItems()) {
        const QVariant index = child->property("index");
        if (!index.isValid() || itemAtIndex(index.toInt()) != child) {
            continue; // not a delegate, or one waiting in the reuse pool
        }
        // The item's bottom in the list's coordinates; viewport minus bottom is its height above
        // the viewport's bottom.
        const double bottom = child->mapToItem(list_, QPointF(0, child->height())).y();
        laidOut.append(itemPosition(index.toInt(), viewport - bottom, child->height(), viewport));
    }
    // The content item's children need not be in index order, so the positions are sorted by
    // index.
    std::sort(
        laidOut.begin(), laidOut.end(), [](const ItemPosition& a, const ItemPosition& b) { return a.index < b.index; });
    return laidOut;
}

} // namespace vexora
