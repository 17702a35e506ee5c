/*
 * Relays ColorSchemes::changed as Theme::changed, so a switch of scheme notifies every Theme
 * property; Theme holds no state.
 */
#include "shell/theme.h"

#include "shell/color_schemes.h"

namespace vexora {

Theme::Theme(QObject* parent)
    : QObject(parent)
{
    connect(&ColorSchemes::instance(), &ColorSchemes::changed, this, &Theme::changed);
}

} // namespace vexora
