#include "shell/color_schemes.h"

#include "platform/desktop_color_scheme.h"
#include "shell/user_settings.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QWindow>

#include <array>

namespace vexora {

ColorSchemes& ColorSchemes::instance()
{
    static ColorSchemes schemes;
    return schemes;
}

namespace {

// Pop-ups hang off the item that declares them, or lie in the window's overlay once open.
void collectPopups(QObject* object, QSet<QObject*>& popups)
{
    if (object->inherits("QQuickPopup")) {
        if (popups.contains(object)) {
            return;
        }
        popups.insert(object);
    }
    for (QObject* child : object->children()) {
        collectPopups(child, popups);
    }
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems()) {
            if (child->parent() != item) { // not reached through children() already
                collectPopups(child, popups);
            }
        }
    }
}

// Qt's pop-ups keep the palette they had when they were made; a change of the application's
// palette does not reach them. Each one is told the colours itself.
void repaintPopups(const QPalette& colors)
{
    static const std::array<std::pair<const char*, QPalette::ColorRole>, 20> roles { {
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
    QSet<QObject*> popups;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
            collectPopups(quick->contentItem(), popups);
        }
    }
    for (QObject* popup : std::as_const(popups)) {
        auto* palette = popup->property("palette").value<QObject*>();
        if (!palette) {
            continue;
        }
        for (const auto& [name, role] : roles) {
            palette->setProperty(name, colors.color(QPalette::Active, role));
        }
    }
}

} // namespace

void ColorSchemes::use(ColorScheme scheme)
{
    const bool hasScreens = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (scheme == currentColorScheme() && (paletteSet_ || !hasScreens)) {
        return;
    }
    setCurrentColorScheme(scheme);
    if (hasScreens) {
        const QPalette controls = controlsPalette(currentPalette());
        QGuiApplication::setPalette(controls);
        repaintPopups(controls);
        paletteSet_ = true;
    }
    emit changed();
}

void followColorScheme(const UserSettings& settings, const DesktopColorScheme& desktop, QObject* context)
{
    const auto apply = [&settings, &desktop] {
        ColorSchemes::instance().use(schemeFor(settings.preferences().appearance, desktop.scheme()));
    };
    apply();
    QObject::connect(&settings, &UserSettings::changed, context, apply);
    QObject::connect(&desktop, &DesktopColorScheme::changed, context, apply);
}

} // namespace vexora
