/*
 * Computes the photo viewer's scale and offset as plain values. A fitted view shows the whole
 * image without enlarging it. Zooming and panning derive a new view from the old one, and clamped
 * then centres it or keeps it edge to edge. decodeSize separately chooses how many pixels to
 * decode.
 */
#include "rules/image_zoom.h"

#include <algorithm>
#include <cmath>

namespace vexora::zoom {

namespace {

// Once a decode falls short, the next one is made this much larger than what is shown.
constexpr double decodeMargin = 1.5;

bool isEmpty(QSizeF size)
{
    // The negated test makes NaN sizes count as empty.
    return !(size.width() > 0 && size.height() > 0);
}

// One axis: centred when the photo is shorter than the viewport, else no gap at either edge.
double clampedAxis(double origin, double shown, double viewport)
{
    if (shown <= viewport) {
        return (viewport - shown) / 2;
    }
    // For example, a shown length of 800 in a 500 viewport keeps the origin within [-300, 0].
    return std::clamp(origin, viewport - shown, 0.0);
}

} // namespace

double fitScale(QSizeF image, QSizeF viewport)
{
    if (isEmpty(image) || isEmpty(viewport)) {
        return 1;
    }
    return std::min({ 1.0, viewport.width() / image.width(), viewport.height() / image.height() });
}

ImageView fitted(QSizeF image, QSizeF viewport)
{
    return clamped(ImageView { fitScale(image, viewport), {} }, image, viewport);
}

ImageView zoomedTo(const ImageView& view, QSizeF image, QSizeF viewport, double scale, QPointF anchor)
{
    if (isEmpty(image) || isEmpty(viewport) || !(view.scale > 0) || !std::isfinite(scale)) {
        return view;
    }
    // The scale never drops below the fit scale, and the upper bound is at least 1.
    const double bounded = std::clamp(scale, fitScale(image, viewport), std::max(largestScale, 1.0));
    // This maps the anchor into image coordinates, so the same image point stays under the anchor
    // after scaling.
    const QPointF imagePoint = (anchor - view.origin) / view.scale;
    return clamped(ImageView { bounded, anchor - imagePoint * bounded }, image, viewport);
}

ImageView zoomedBy(const ImageView& view, QSizeF image, QSizeF viewport, double steps, QPointF anchor)
{
    return zoomedTo(view, image, viewport, view.scale * std::pow(stepFactor, steps), anchor);
}

ImageView panned(const ImageView& view, QSizeF image, QSizeF viewport, QPointF delta)
{
    return clamped(ImageView { view.scale, view.origin + delta }, image, viewport);
}

ImageView clamped(const ImageView& view, QSizeF image, QSizeF viewport)
{
    const QSizeF shown = image * view.scale;
    return ImageView { view.scale,
        QPointF(clampedAxis(view.origin.x(), shown.width(), viewport.width()),
            clampedAxis(view.origin.y(), shown.height(), viewport.height())) };
}

QSize decodeSize(QSize image, double scale, double devicePixelRatio, QSize decoded)
{
    if (image.isEmpty()) {
        return {};
    }
    const double pixels = double(image.width()) * image.height();
    const double largest = std::min(1.0, std::sqrt(double(maxDecodedPixels) / pixels));
    const double shownScale = std::min(largest, scale * devicePixelRatio);
    const auto sizeAt = [&image](double factor) {
        // The epsilon keeps float error from rounding an exact size up by one pixel.
        return QSize(std::max(1, static_cast<int>(std::ceil(image.width() * factor - 1e-9))),
            std::max(1, static_cast<int>(std::ceil(image.height() * factor - 1e-9))));
    };
    const QSize shown = sizeAt(shownScale);
    // A decode that already covers the shown size is kept, so zooming out never decodes again.
    if (decoded.width() >= shown.width() && decoded.height() >= shown.height()) {
        return decoded;
    }
    if (decoded.isEmpty()) {
        return shown;
    }
    // After a shortfall the decode grows 1.5× past what is shown, up to the cap, so small zoom
    // steps don't each force a decode.
    return sizeAt(std::min(largest, shownScale * decodeMargin));
}

} // namespace vexora::zoom
