/*
 * Table-driven checks of the pure zoom rules in a fixed 800 × 600 viewport. An ImageView pairs a
 * scale with the viewport position of the photo's top-left corner, as the fit rows show. fitted
 * chooses the starting view, zoomedBy and zoomedTo rescale around an anchor, and panned moves the
 * view within bounds. decodeSize picks the pixel size to decode for a scale and screen ratio.
 * Views are compared within tolerances because steps use powers and square roots.
 */
#include "rules/image_zoom.h"

#include <QTest>

using namespace vexora;
using zoom::ImageView;

// Registers ImageView with the meta-type system so test columns and QFETCH can hold it.
Q_DECLARE_METATYPE(vexora::zoom::ImageView)

namespace {

bool near(const ImageView& a, const ImageView& b)
{
    // Scales must agree to 1e-9 and origins to 1e-6, enough for results built from square roots
    // and divisions.
    return qAbs(a.scale - b.scale) < 1e-9 && qAbs(a.origin.x() - b.origin.x()) < 1e-6
        && qAbs(a.origin.y() - b.origin.y()) < 1e-6;
}

QByteArray describe(const ImageView& view)
{
    // Failure text reads, for example, 0.625 at -100,50.
    return QByteArray::number(view.scale) + " at " + QByteArray::number(view.origin.x()) + ","
        + QByteArray::number(view.origin.y());
}

const QSizeF viewport(800, 600);

} // namespace

class TestImageZoom : public QObject {
    Q_OBJECT

private slots:
    void fitsTheViewport_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<ImageView>("expected");
        QTest::newRow("wide photo, by width") << QSizeF(1600, 800) << ImageView { 0.5, { 0, 100 } };
        // 600 × 1200 fits at min(800/600, 600/1200) = 0.5, drawn 300 × 600 and centred at x = (800
        // − 300) / 2 = 250.
        QTest::newRow("tall photo, by height") << QSizeF(600, 1200) << ImageView { 0.5, { 250, 0 } };
        // Never scaled above 1, so 200 × 100 is centred at ((800 − 200) / 2, (600 − 100) / 2).
        QTest::newRow("small photo, not blown up") << QSizeF(200, 100) << ImageView { 1, { 300, 250 } };
        QTest::newRow("the viewport's size") << QSizeF(800, 600) << ImageView { 1, { 0, 0 } };
        // An empty image gets scale 1 at the viewport's centre.
        QTest::newRow("no size yet") << QSizeF(0, 0) << ImageView { 1, { 400, 300 } };
    }

    void fitsTheViewport()
    {
        QFETCH(QSizeF, image);
        QFETCH(ImageView, expected);
        const ImageView view = zoom::fitted(image, viewport);
        QVERIFY2(near(view, expected), describe(view).constData());
    }

    // The image point under the anchor stays under it; scales stop at fit and at 800 %; the
    // result is clamped like a pan.
    void zoomsAroundTheAnchor_data()
    {
        QTest::addColumn<ImageView>("start");
        QTest::addColumn<double>("steps");
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<ImageView>("expected");
        const ImageView fit { 0.5, { 0, 100 } }; // a 1600 × 800 photo in 800 × 600
        // Each step multiplies by 1.25. The anchor (400, 300) sits over image point (800, 400), so
        // at 0.625 the origin is (400 − 500, 300 − 250) = (−100, 50).
        QTest::newRow("one step in at the centre")
            << fit << 1.0 << QPointF(400, 300) << ImageView { 0.625, { -100, 50 } };
        QTest::newRow("one step in at the left edge")
            << fit << 1.0 << QPointF(0, 300) << ImageView { 0.625, { 0, 50 } };
        // A fractional step scales by 1.25 raised to it, here √1.25.
        QTest::newRow("half a notch (touchpad)")
            << fit << 0.5 << QPointF(400, 300)
            << ImageView { 0.5 * std::sqrt(1.25),
                   { 400 - 800 * 0.5 * std::sqrt(1.25), 300 - 400 * 0.5 * std::sqrt(1.25) } };
        // The scale never drops below fit, so the view is unchanged.
        QTest::newRow("out from fit stays at fit") << fit << -1.0 << QPointF(100, 100) << fit;
        // 1.25 to the 40th is far past 8, so the scale stops at 8 with the centre point kept.
        QTest::newRow("far in stops at 800 %")
            << fit << 40.0 << QPointF(400, 300) << ImageView { 8, { 400 - 800 * 8, 300 - 400 * 8 } };
        // Anchored above the photo, y would land at 120, but at 0.625 the photo is 500 tall, less
        // than 600, so it is centred at 50.
        QTest::newRow("in beside the photo: clamped to its edge")
            << fit << 1.0 << QPointF(400, 20) << ImageView { 0.625, { -100, 50 } };
        // Twenty steps out from 2 stop at fit, which centres the photo whatever the anchor.
        QTest::newRow("back out to fit centres again")
            << ImageView { 2, { -1000, -400 } } << -20.0 << QPointF(700, 500) << fit;
    }

    void zoomsAroundTheAnchor()
    {
        QFETCH(ImageView, start);
        QFETCH(double, steps);
        QFETCH(QPointF, anchor);
        QFETCH(ImageView, expected);
        const ImageView view = zoom::zoomedBy(start, QSizeF(1600, 800), viewport, steps, anchor);
        QVERIFY2(near(view, expected), describe(view).constData());
    }

    void zoomToAScaleKeepsThePointUnderThePointer()
    {
        // 4000 × 3000 fits at 0.2 from (0, 0); the pointer sits over image point (615, 2280), and
        // at scale 1 the origin (−492, −1824) lies inside the pan bounds, so clamping leaves it
        // there.
        const QSizeF image(4000, 3000);
        const ImageView fit = zoom::fitted(image, viewport);
        const QPointF pointer(123, 456);
        const QPointF imagePoint = (pointer - fit.origin) / fit.scale;
        const ImageView actual = zoom::zoomedTo(fit, image, viewport, 1, pointer);
        QCOMPARE(actual.scale, 1.0);
        QCOMPARE(actual.origin + imagePoint * actual.scale, pointer);
    }

    void panStaysInsideTheViewport_data()
    {
        QTest::addColumn<ImageView>("start");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<ImageView>("expected");
        // 1600 × 800 at scale 1 in 800 × 600: 800 wider and 200 taller than the viewport.
        const ImageView view { 1, { -400, -100 } };
        // Allowed origins are x in [−800, 0] and y in [−200, 0]; a delta that stays inside them is
        // simply added.
        QTest::newRow("inside") << view << QPointF(50, -30) << ImageView { 1, { -350, -130 } };
        QTest::newRow("past the left edge") << view << QPointF(1000, 0) << ImageView { 1, { 0, -100 } };
        // −1400 and −1100 clamp to −800 and −200.
        QTest::newRow("past the bottom right") << view << QPointF(-1000, -1000) << ImageView { 1, { -800, -200 } };
        // At 0.5 the photo is 800 × 400, as wide as the viewport and shorter, so it stays at (0,
        // 100).
        QTest::newRow("smaller than the viewport: stays centred")
            << ImageView { 0.5, { 0, 100 } } << QPointF(300, 200) << ImageView { 0.5, { 0, 100 } };
    }

    void panStaysInsideTheViewport()
    {
        QFETCH(ImageView, start);
        QFETCH(QPointF, delta);
        QFETCH(ImageView, expected);
        const ImageView view = zoom::panned(start, QSizeF(1600, 800), viewport, delta);
        QVERIFY2(near(view, expected), describe(view).constData());
    }

    void decodesAtTheShownSize_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("ratio");
        // decoded is the size already decoded, empty for none; ratio is the screen's pixel ratio.
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<QSize>("expected");
        const QSize none;
        const QSize photo(4000, 3000);
        // Shown size times ratio: 4000 × 0.2 × 1 = 800.
        QTest::newRow("fit, first decode") << photo << 0.2 << 1.0 << none << QSize(800, 600);
        QTest::newRow("fit on a 2x screen") << photo << 0.2 << 2.0 << none << QSize(1600, 1200);
        QTest::newRow("100 %: full size") << photo << 1.0 << 1.0 << none << QSize(4000, 3000);
        QTest::newRow("beyond 100 %: never above the photo")
            << photo << 4.0 << 1.0 << QSize(800, 600) << QSize(4000, 3000);
        QTest::newRow("zoomed out again: kept") << photo << 0.2 << 1.0 << QSize(2000, 1500) << QSize(2000, 1500);
        // The needed 0.4 × 4000 = 1600 is covered by the 1600 already decoded.
        QTest::newRow("still covered: kept") << photo << 0.4 << 1.0 << QSize(1600, 1200) << QSize(1600, 1200);
        // The needed 1000 × 750 exceeds 800 × 600, so the decode grows to 1.5 times the need, 1500
        // × 1125.
        QTest::newRow("past it: grows with a margin") << photo << 0.25 << 1.0 << QSize(800, 600) << QSize(1500, 1125);
        // 8000 × 6000 is 48 megapixels, under the cap, so it decodes in full; 12000 × 8000 is
        // scaled by √(60/96) ≈ 0.79, giving 9487 × 6325 after rounding.
        QTest::newRow("camera photo at 100 %") << QSize(8000, 6000) << 1.0 << 1.0 << none << QSize(8000, 6000);
        // 96 megapixels: at most 60 decoded, the photo's shape kept.
        QTest::newRow("larger than any decode: capped")
            << QSize(12000, 8000) << 1.0 << 1.0 << none << QSize(9487, 6325);
        QTest::newRow("camera photo at fit: as shown") << QSize(8000, 6000) << 0.1 << 1.0 << none << QSize(800, 600);
    }

    void decodesAtTheShownSize()
    {
        QFETCH(QSize, image);
        QFETCH(double, scale);
        QFETCH(double, ratio);
        QFETCH(QSize, decoded);
        QFETCH(QSize, expected);
        QCOMPARE(zoom::decodeSize(image, scale, ratio, decoded), expected);
    }

    void emptySizesChangeNothing()
    {
        const ImageView view { 1, { 0, 0 } };
        // An empty image or viewport leaves the view as it was, and an empty image decodes at an
        // empty size.
        QCOMPARE(zoom::zoomedBy(view, QSizeF(), viewport, 1, {}), view);
        QCOMPARE(zoom::zoomedBy(view, QSizeF(10, 10), QSizeF(), 1, {}), view);
        QCOMPARE(zoom::decodeSize(QSize(), 1, 1, QSize()), QSize());
    }
};

// No application object is created; the zoom functions need none.
QTEST_APPLESS_MAIN(TestImageZoom)

#include "tst_image_zoom.moc"
