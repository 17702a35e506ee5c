/*
 * Checks that sortNearlySorted, an in-place sort over an iterator range with a comparator, leaves
 * any input exactly as std::stable_sort would, in ascending and in descending order. Each key is
 * tagged with its starting position, so the order of equal keys is part of the comparison. The
 * inputs are a sorted 200-key run with ties in threes, variants with one, a few or all elements
 * moved, and empty and one-element lists.
 */
#include "util/nearly_sorted.h"

#include <QList>
#include <QTest>

#include <algorithm>
#include <random>
#include <utility>

using namespace vexora;

namespace {

// A key to sort by and the element's first position, which shows whether equal keys kept
// their order.
using Item = std::pair<int, int>;

QList<Item> tagged(const QList<int>& keys)
{
    QList<Item> items;
    for (int i = 0; i < keys.size(); ++i) {
        items.append({ keys[i], i });
    }
    return items;
}

// Each key repeats `ties` times: sortedRun(7, 3) gives 0, 0, 0, 1, 1, 1, 2.
QList<int> sortedRun(int size, int ties)
{
    QList<int> keys;
    for (int i = 0; i < size; ++i) {
        keys.append(i / ties);
    }
    return keys;
}

} // namespace

class TestNearlySorted : public QObject {
    Q_OBJECT

private slots:
    void endsAsAStableSortDoes_data()
    {
        QTest::addColumn<QList<int>>("keys");
        const QList<int> run = sortedRun(200, 3);
        QList<int> lastToFront = run;
        lastToFront.move(199, 0);
        QList<int> firstToBack = run;
        firstToBack.move(0, 199);
        QList<int> tieMovedBack = run;
        // This moves the first of the three key-10 items far back. Tags are taken after the move,
        // so a stable sort must put it after its two equal partners.
        tieMovedBack.move(30, 150);
        QList<int> fewOutOfPlace = run;
        for (const int at : { 10, 50, 90, 130, 170 }) {
            // The keys 990, 950, 910, 870 and 830 exceed every key in the run, so each must travel
            // to the end, in descending-position order.
            fewOutOfPlace[at] = 1000 - at;
        }
        QList<int> reversed = run;
        std::reverse(reversed.begin(), reversed.end());
        QList<int> shuffled = run;
        // The fixed seed 7 makes the shuffle the same on every run.
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));

        QTest::newRow("empty") << QList<int>();
        QTest::newRow("one") << QList<int> { 4 };
        QTest::newRow("sorted, with ties") << run;
        QTest::newRow("the last moved to the front") << lastToFront;
        QTest::newRow("the first moved to the back") << firstToBack;
        QTest::newRow("one of equal keys moved back") << tieMovedBack;
        QTest::newRow("a few out of place") << fewOutOfPlace;
        QTest::newRow("reversed") << reversed;
        QTest::newRow("shuffled") << shuffled;
    }

    void endsAsAStableSortDoes()
    {
        QFETCH(QList<int>, keys);
        // Only the key is compared, so the tag order of equal keys shows whether the sort was
        // stable.
        const auto byKey = [](const Item& a, const Item& b) { return a.first < b.first; };
        QList<Item> expected = tagged(keys);
        std::stable_sort(expected.begin(), expected.end(), byKey);
        QList<Item> items = tagged(keys);
        sortNearlySorted(items.begin(), items.end(), byKey);
        QCOMPARE(items, expected);

        // Newest first, as the chat list sorts.
        const auto byKeyDescending = [](const Item& a, const Item& b) { return a.first > b.first; };
        // Both lists start from the same ascending order, so this pass sorts a reversed run with
        // ties.
        std::stable_sort(expected.begin(), expected.end(), byKeyDescending);
        sortNearlySorted(items.begin(), items.end(), byKeyDescending);
        QCOMPARE(items, expected);
    }
};

QTEST_GUILESS_MAIN(TestNearlySorted)
#include "tst_nearly_sorted.moc"
