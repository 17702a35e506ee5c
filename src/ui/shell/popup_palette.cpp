/*
 * Copies the Active colours of the current scheme's controls palette into a pop-up's QML palette
 * object, role by role. It does this when the pop-up is set and again on every ColorSchemes
 * change.
 */
#include "shell/popup_palette.h"

#include "shell/color_schemes.h"

#include <QPalette>

#include <array>

namespace vexora {

namespace {

// The roles of a Qt Quick palette, by the names of its properties.
constexpr std::array<std::pair<const char*, QPalette::ColorRole>, 20> paletteRoles { {
    { "window", QPalette::Window },
    { "windowText", QPalette::WindowText },
    { "base", QPalette::Base },
    { "alternateBase", QPalette::AlternateBase },
    { "text", QPalette::Text },
    { "placeholderText", QPalette::PlaceholderText },
    { "button", QPalette::Button },
    { "buttonText", QPalette::ButtonText },
    { "brightText", QPalette::BrightText },
    { "highlight", QPalette::Highlight },
    { "highlightedText", QPalette::HighlightedText },
    { "link", QPalette::Link },
    { "linkVisited", QPalette::LinkVisited },
    { "toolTipBase", QPalette::ToolTipBase },
    { "toolTipText", QPalette::ToolTipText },
    { "light", QPalette::Light },
    { "midlight", QPalette::Midlight },
    { "mid", QPalette::Mid },
    { "dark", QPalette::Dark },
    { "shadow", QPalette::Shadow },
} };

} // namespace

PopupPalette::PopupPalette(QObject* parent)
    : QObject(parent)
{
    // Repaints after each scheme change for as long as this object lives.
    connect(&ColorSchemes::instance(), &ColorSchemes::changed, this, &PopupPalette::paint);
}

void PopupPalette::setPopup(QObject* popup)
{
    if (popup == popup_) {
        return;
    }
    popup_ = popup;
    // Paints at once, so a newly set pop-up does not wait for the next scheme change.
    paint();
    emit popupChanged();
}

void PopupPalette::paint()
{
    // A null pop-up, one destroyed since it was set (the QPointer then clears), or one without a
    // palette object leaves nothing to paint.
    auto* palette = popup_ ? popup_->property("palette").value<QObject*>() : nullptr;
    if (!palette) {
        return;
    }
    const QPalette colors = controlsPalette(currentPalette());
    // Each role is written through the property of that name on the palette object, so the table's
    // names must match the Qt Quick palette's properties.
    for (const auto& [name, role] : paletteRoles) {
        palette->setProperty(name, colors.color(QPalette::Active, role));
    }
}

} // namespace vexora
