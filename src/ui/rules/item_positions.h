#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vexora {

// Where one item of the reversed message list stands, as fractions of the viewport height from
// its bottom edge: 0 at the bottom, 1 at the top; either edge may lie outside.
struct ItemPosition {
    int index = 0;
    double itemLeadingEdge = 0;
    double itemTrailingEdge = 0;

    friend bool operator==(const ItemPosition&, const ItemPosition&) = default;
    [[nodiscard]] QString toString() const;
};

// The position of an item laid out `leadingOffset` pixels above the viewport's bottom edge and
// `height` high; both edges are rounded to whole pixels before dividing.
[[nodiscard]] ItemPosition itemPosition(int index, double leadingOffset, double height, double viewportHeight);

// The positions at least partly visible (leading edge below 1, trailing edge above 0), in order.
[[nodiscard]] QList<ItemPosition> visiblePositions(const QList<ItemPosition>& laidOut);

// The visible position with the lowest leading edge (the first of equals), kept to restore the list.
[[nodiscard]] std::optional<ItemPosition> firstVisible(const QList<ItemPosition>& visible);

// A jump target within the list: above the last index it becomes the last; an empty list has none.
[[nodiscard]] std::optional<int> clampedJumpIndex(int index, int itemCount);

} // namespace vexora
