/*
 * Holds the single scheme switch: use() records the scheme, sets Qt's control palette when there
 * are screens, and signals listeners. followColorScheme drives that switch from the settings and
 * the desktop.
 */
#include "shell/color_schemes.h"

#include "platform/desktop_color_scheme.h"
#include "shell/user_settings.h"

#include <QGuiApplication>
#include <QPalette>

namespace vexora {

ColorSchemes& ColorSchemes::instance()
{
    static ColorSchemes schemes;
    return schemes;
}

void ColorSchemes::use(ColorScheme scheme)
{
    const bool hasScreens = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    // The first call with screens always sets the palette; after that, the same scheme changes
    // nothing. Without a GUI application, only a new scheme gets through.
    if (scheme == currentColorScheme() && (paletteSet_ || !hasScreens)) {
        return;
    }
    setCurrentColorScheme(scheme);
    if (hasScreens) {
        QGuiApplication::setPalette(controlsPalette(currentPalette()));
        paletteSet_ = true;
    }
    emit changed();
}

void followColorScheme(const UserSettings& settings, const DesktopColorScheme& desktop, QObject* context)
{
    // Captures both by reference, so they must outlive `context`, whose end also ends the
    // connections.
    const auto apply = [&settings, &desktop] {
        ColorSchemes::instance().use(schemeFor(settings.preferences().appearance, desktop.scheme()));
    };
    apply();
    QObject::connect(&settings, &UserSettings::changed, context, apply);
    QObject::connect(&desktop, &DesktopColorScheme::changed, context, apply);
}

} // namespace vexora
