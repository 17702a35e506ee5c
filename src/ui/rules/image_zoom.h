#pragma once

#include <QPointF>
#include <QSize>
#include <QSizeF>

namespace vexora::zoom {

// Where a photo lies in the viewer: its scale (1 is one image pixel to one screen pixel) and the
// viewport position of its top-left corner.
struct ImageView {
    double scale = 1;
    QPointF origin;
    friend bool operator==(const ImageView&, const ImageView&) = default;
};

// One wheel notch or one Ctrl+plus multiplies the scale by this.
inline constexpr double stepFactor = 1.25;
// Beyond eight screen pixels per image pixel there is nothing more to see.
inline constexpr double largestScale = 8;
// What the image readers may allocate for one image: Qt's default of 128 MB refuses a 48-megapixel
// camera photo (four bytes a pixel), and a JPEG is read at full size before it is scaled down by
// less than half.
inline constexpr int decodeAllocationLimitMb = 256;
// The most pixels one decode holds, within that limit.
inline constexpr qint64 maxDecodedPixels = 60'000'000;
// A wheel notch, as Qt reports its angle.
inline constexpr double notchAngle = 120;

// The scale at which the whole photo fits the viewport; a photo smaller than the viewport is
// never blown up. Also the smallest scale the zoom allows.
[[nodiscard]] double fitScale(QSizeF image, QSizeF viewport);

// The whole photo, centred.
[[nodiscard]] ImageView fitted(QSizeF image, QSizeF viewport);

// The photo at `scale`, clamped to the allowed scales, with the image point under `anchor` kept
// under it (the pointer, or the viewport's centre for the keyboard).
[[nodiscard]] ImageView zoomedTo(const ImageView& view, QSizeF image, QSizeF viewport, double scale, QPointF anchor);

// `steps` zoom steps in (negative: out) around `anchor`; a wheel turn gives its angle / notchAngle.
[[nodiscard]] ImageView zoomedBy(const ImageView& view, QSizeF image, QSizeF viewport, double steps, QPointF anchor);

// Dragged by `delta`, clamped.
[[nodiscard]] ImageView panned(const ImageView& view, QSizeF image, QSizeF viewport, QPointF delta);

// The photo never leaves the viewport: along an axis where it is smaller it is centred, along an
// axis where it is larger it covers the viewport edge to edge.
[[nodiscard]] ImageView clamped(const ImageView& view, QSizeF image, QSizeF viewport);

// The size to decode the photo at: what the screen shows of it (device pixels), never above the
// photo's own size. A decode already at `decoded` that covers what is shown is kept, so zooming
// out or back does not decode again; one that falls short grows with a margin so that the next
// wheel steps do not decode again either. A decode never holds more than maxDecodedPixels: a
// larger photo is drawn from that much, scaled up, however far it is zoomed.
[[nodiscard]] QSize decodeSize(QSize image, double scale, double devicePixelRatio, QSize decoded);

} // namespace vexora::zoom
