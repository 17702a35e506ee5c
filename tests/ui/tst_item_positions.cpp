/*
 * Tests the item position rules: how an item's offset and size become edge fractions of the view,
 * which laid-out items count as visible, and how a jump target is clamped to the list's bounds.
 */
#include "rules/item_positions.h"

#include <QTest>

using namespace vexora;

class TestItemPositions : public QObject {
    Q_OBJECT

private slots:
    void edgesAreRoundedFractions()
    {
        const ItemPosition position = itemPosition(3, 39.6, 50.2, 400);
        QCOMPARE(position.itemLeadingEdge, 0.1);
        QCOMPARE(position.itemTrailingEdge, 0.225);
    }

    void onlyPartlyVisibleItemsAreReported()
    {
        // An item that only touches the view, ending at 0.0 or starting at 1.0, is not visible;
        // items 1 to 3 overlap it and are kept in order.
        const QList<ItemPosition> laidOut { { 0, -0.5, 0.0 }, { 1, -0.2, 0.1 }, { 2, 0.1, 0.6 }, { 3, 0.6, 1.0 },
            { 4, 1.0, 1.3 } };
        const QList<ItemPosition> visible = visiblePositions(laidOut);
        QCOMPARE(visible, (QList<ItemPosition> { laidOut[1], laidOut[2], laidOut[3] }));
        QCOMPARE(firstVisible(visible), std::optional<ItemPosition>(laidOut[1]));
        QVERIFY(visiblePositions({}).isEmpty());
        QVERIFY(!firstVisible({}));
    }

    void jumpTargetsStayInTheList()
    {
        // An index past the end clamps to the last row (50 in ten rows gives 9); an empty list
        // gives no target.
        QCOMPARE(clampedJumpIndex(50, 10), std::optional<int>(9));
        QCOMPARE(clampedJumpIndex(0, 10), std::optional<int>(0));
        QVERIFY(!clampedJumpIndex(0, 0));
    }
};

QTEST_GUILESS_MAIN(TestItemPositions)
#include "tst_item_positions.moc"
