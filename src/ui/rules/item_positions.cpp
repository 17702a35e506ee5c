/*
 * Turns laid-out message rows into fractions of the viewport height, keeps those on screen and
 * picks the lowest as the anchor for restoring the list; also clamps a jump index into range.
 */
#include "rules/item_positions.h"

#include <cmath>

namespace vexora {

QString ItemPosition::toString() const
{
    return QStringLiteral("ItemPosition(index: %1, itemLeadingEdge: %2, itemTrailingEdge: %3)")
        .arg(index)
        .arg(itemLeadingEdge)
        .arg(itemTrailingEdge);
}

ItemPosition itemPosition(int index, double leadingOffset, double height, double viewportHeight)
{
    // Example: leadingOffset 99.6, height 50, viewport 200 gives round(99.6) / 200 = 0.5 and
    // round(149.6) / 200 = 0.75.
    return { index, std::round(leadingOffset) / viewportHeight, std::round(leadingOffset + height) / viewportHeight };
}

QList<ItemPosition> visiblePositions(const QList<ItemPosition>& laidOut)
{
    QList<ItemPosition> visible;
    for (const ItemPosition& position : laidOut) {
        // Strict comparisons: a row whose edge only touches the viewport's top or bottom is left
        // out.
        if (position.itemLeadingEdge < 1 && position.itemTrailingEdge > 0) {
            visible.append(position);
        }
    }
    return visible;
}

std::optional<ItemPosition> firstVisible(const QList<ItemPosition>& visible)
{
    std::optional<ItemPosition> first;
    for (const ItemPosition& position : visible) {
        if (!first || position.itemLeadingEdge < first->itemLeadingEdge) {
            first = position;
        }
    }
    return first;
}

std::optional<int> clampedJumpIndex(int index, int itemCount)
{
    if (itemCount <= 0) {
        return std::nullopt;
    }
    // Negative indices go to 0 too: with 10 items, -3 gives 0 and 12 gives 9.
    return std::min(std::max(index, 0), itemCount - 1);
}

} // namespace vexora
