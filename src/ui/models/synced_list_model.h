#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <algorithm>
#include <utility>

namespace vexora {

// A list model that follows a changing list by removing, moving and inserting rows instead of
// resetting, so a view keeps its scroll position, hover and current row through every update.
class SyncedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Makes `shown` equal to `wanted`. Rows are matched by `keyOf` (which should be unique; a
    // repeated key still ends in the right rows). Every row is reported changed under `roles` (all
    // roles when empty) in one signal: its content may have changed although its identity did not.
    template <typename T, typename KeyOf>
    void syncRows(QList<T>& shown, const QList<T>& wanted, KeyOf keyOf, const QList<int>& roles = {})
    {
        placeRows(shown, wanted, keyOf);
        shown = wanted; // the same rows; values may carry new content
        if (!shown.isEmpty()) {
            emit dataChanged(index(0), index(static_cast<int>(shown.size()) - 1), roles);
        }
    }

private:
    // Brings `shown` to `wanted`'s keys in `wanted`'s order with row signals; the values of rows
    // left in place are still the old ones.
    template <typename T, typename KeyOf> void placeRows(QList<T>& shown, const QList<T>& wanted, KeyOf keyOf)
    {
        if (sameKeys(shown, wanted, keyOf) || moveOne(shown, wanted, keyOf)) {
            return; // the common cases, a list event that moves nothing or one row, without a hash
        }
        removeUnwanted(shown, wanted, keyOf);
        placeWanted(shown, wanted, keyOf);
        if (shown.size() > wanted.size()) {
            beginRemoveRows({}, static_cast<int>(wanted.size()), static_cast<int>(shown.size()) - 1);
            shown.resize(wanted.size());
            endRemoveRows();
        }
    }

    template <typename T, typename KeyOf> static bool sameKeys(const QList<T>& a, const QList<T>& b, KeyOf keyOf)
    {
        return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin(), [&](const T& x, const T& y) {
            return keyOf(x) == keyOf(y);
        });
    }

    // One row moved up or down and everything else kept its order: one move signal.
    template <typename T, typename KeyOf> bool moveOne(QList<T>& shown, const QList<T>& wanted, KeyOf keyOf)
    {
        if (shown.size() != wanted.size()) {
            return false;
        }
        const auto same = [&](qsizetype a, qsizetype b) { return keyOf(shown[a]) == keyOf(wanted[b]); };
        qsizetype first = 0;
        while (first < shown.size() && same(first, first)) {
            ++first;
        }
        qsizetype last = shown.size() - 1;
        while (last > first && same(last, last)) {
            --last;
        }
        if (first >= last) {
            return false;
        }
        const auto shifted = [&](qsizetype from, qsizetype to, qsizetype offset) {
            for (qsizetype i = from; i < to; ++i) {
                if (!same(i, i + offset)) {
                    return false;
                }
            }
            return true;
        };
        qsizetype from = -1;
        qsizetype to = -1;
        if (same(last, first) && shifted(first, last, 1)) {
            from = last; // up: the rows between slide down by one
            to = first;
        } else if (same(first, last) && shifted(first + 1, last + 1, -1)) {
            from = first; // down: the rows between slide up by one
            to = last;
        } else {
            return false;
        }
        beginMoveRows(
            {}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(from < to ? to + 1 : to));
        shown.move(from, to);
        endMoveRows();
        return true;
    }

    template <typename T, typename KeyOf> void removeUnwanted(QList<T>& shown, const QList<T>& wanted, KeyOf keyOf)
    {
        QHash<decltype(keyOf(wanted.value(0))), int> wantedKeys;
        for (const T& item : wanted) {
            ++wantedKeys[keyOf(item)];
        }
        for (auto last = shown.size() - 1; last >= 0;) {
            if (wantedKeys.contains(keyOf(shown[last]))) {
                --last;
                continue;
            }
            auto first = last;
            while (first > 0 && !wantedKeys.contains(keyOf(shown[first - 1]))) {
                --first;
            }
            beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
            shown.remove(first, last - first + 1);
            endRemoveRows();
            last = first - 1;
        }
    }

    template <typename T, typename KeyOf> void placeWanted(QList<T>& shown, const QList<T>& wanted, KeyOf keyOf)
    {
        for (qsizetype row = 0; row < wanted.size(); ++row) {
            const auto key = keyOf(wanted[row]);
            if (row < shown.size() && keyOf(shown[row]) == key) {
                continue;
            }
            const qsizetype from = indexOfKey(shown, row + 1, key, keyOf);
            if (from >= 0) {
                beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(row));
                shown.move(from, row);
                endMoveRows();
                continue;
            }
            // A run of new rows goes in with one signal.
            qsizetype end = row + 1;
            while (end < wanted.size() && indexOfKey(shown, row, keyOf(wanted[end]), keyOf) < 0) {
                ++end;
            }
            beginInsertRows({}, static_cast<int>(row), static_cast<int>(end) - 1);
            for (qsizetype i = row; i < end; ++i) {
                shown.insert(i, wanted[i]);
            }
            endInsertRows();
            row = end - 1;
        }
    }

    template <typename T, typename Key, typename KeyOf>
    static qsizetype indexOfKey(const QList<T>& list, qsizetype from, const Key& key, KeyOf keyOf)
    {
        for (qsizetype i = from; i < list.size(); ++i) {
            if (keyOf(list[i]) == key) {
                return i;
            }
        }
        return -1;
    }
};

} // namespace vexora
