#pragma once

#include <algorithm>

namespace vexora {

// Sorts [first, last) stably by `less`, with the result of std::stable_sort. Made for lists that
// are re-sorted after one change (a chat got a new message, a message came in out of order):
// when only a few elements are out of place it moves just those, in linear time and without the
// buffer a merge sort allocates; when many are, it hands over to std::stable_sort.
template <typename Iterator, typename Less> void sortNearlySorted(Iterator first, Iterator last, Less less)
{
    constexpr int maxMoves = 8;
    int moves = 0;
    for (Iterator it = first; it != last; ++it) {
        if (it == first || !less(*it, *(it - 1))) {
            continue;
        }
        if (++moves > maxMoves) {
            // The stably sorted prefix keeps equal elements in their first order, so the merge
            // sort still ends where it would have from the start.
            std::stable_sort(first, last, less);
            return;
        }
        // After the equal ones already placed, as a stable sort puts it.
        std::rotate(std::upper_bound(first, it, *it, less), it, it + 1);
    }
}

} // namespace vexora
