/*
 * Draws the application's tray mark: a rounded accent square holding a card with a bold "V", with
 * a red pill carrying the badge text over its top-right corner. TrayIcon owns the tray entry and
 * its menu. Each badge change redraws the mark at several sizes through the static image(), which
 * the helpers paint in the brand colours. A single click on the entry becomes toggleRequested, and
 * the menu's two entries become showRequested and quitRequested.
 */
#include "platform/tray_icon.h"

#include "rules/palette.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace vexora {
namespace {

QIcon iconWith(const QString& badge)
{
    QIcon icon;
    // One pixmap for each common panel size, so the desktop picks a drawn size instead of scaling
    // a single one.
    for (const int size : { 16, 22, 24, 32, 48, 64 }) {
        icon.addPixmap(QPixmap::fromImage(TrayIcon::image(size, badge)));
    }
    return icon;
}

// The mark sits on the desktop's panel, not in the window: it keeps the brand's own colours
// whichever set the window draws with.
const Palette& brandColors()
{
    return paletteOf(ColorScheme::Light);
}

void drawMark(QPainter& painter, qreal size)
{
    const Palette& palette = brandColors();
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.accent);
    painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    const QRectF card(size * 0.19, size * 0.27, size * 0.62, size * 0.46);
    painter.setBrush(palette.onAccent);
    painter.drawRoundedRect(card, size * 0.1, size * 0.1);
    QFont font = painter.font();
    // Never below one pixel: at 16 pixels the letter is qRound(5.44) = 5.
    font.setPixelSize(qMax(1, qRound(size * 0.34)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette.accent);
    painter.drawText(card, Qt::AlignCenter, u"V"_qs);
}

void drawBadge(QPainter& painter, qreal size, const QString& badge)
{
    const Palette& palette = brandColors();
    const qreal height = size * 0.56;
    // The pill widens with the text but never past the icon. At 16 pixels it is 8.96 high, and
    // "99+" makes it min(16, 8.96 × 1.6) = 14.34 wide, starting at x 1.66.
    const qreal width = qMin(size, height * (badge.size() > 2 ? 1.6 : badge.size() > 1 ? 1.25 : 1.0));
    const QRectF pill(size - width, 0, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.error);
    painter.drawRoundedRect(pill, height / 2, height / 2);
    QFont font = painter.font();
    font.setPixelSize(qMax(1, qRound(height * (badge.size() > 2 ? 0.55 : 0.7))));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette.onAccent);
    painter.drawText(pill, Qt::AlignCenter, badge);
}

} // namespace

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent)
{
    tray_.setToolTip(u"Vexora"_qs);
    tray_.setIcon(iconWith({}));
    menu_.addAction(u"Show Vexora"_qs, this, &TrayIcon::showRequested);
    menu_.addAction(u"Quit"_qs, this, &TrayIcon::quitRequested);
    tray_.setContextMenu(&menu_);
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click toggles the window; the context menu opens by itself, and every other
        // activation reason is left alone.
        if (reason == QSystemTrayIcon::Trigger) {
            emit toggleRequested();
        }
    });
}

bool TrayIcon::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setBadge(const QString& badge)
{
    // An unchanged badge skips redrawing all six sizes.
    if (badge == badge_) {
        return;
    }
    badge_ = badge;
    tray_.setIcon(iconWith(badge));
    tray_.setToolTip(badge.isEmpty() ? u"Vexora"_qs : u"Vexora (%1)"_qs.arg(badge));
}

QImage TrayIcon::image(int size, const QString& badge)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawMark(painter, size);
    if (!badge.isEmpty()) {
        drawBadge(painter, size, badge);
    }
    return image;
}

} // namespace vexora
