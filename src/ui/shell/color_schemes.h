#pragma once

#include "rules/palette.h"

#include <QObject>

namespace vexora {

class DesktopColorScheme;
class UserSettings;

// The one switch between the light and the dark set. Whatever draws with a colour of the set
// (the QML `Theme`, the models' colour roles, the composer's underline) follows `changed`; Qt's
// own controls follow the application palette set here. Pop-ups do not follow it (they keep the
// style's colours); the screens' pop-ups take theirs from `Theme` themselves.
class ColorSchemes final : public QObject {
    Q_OBJECT
public:
    // The program's switch; it lives on the screens' thread.
    [[nodiscard]] static ColorSchemes& instance();

    [[nodiscard]] ColorScheme scheme() const { return currentColorScheme(); }
    void use(ColorScheme scheme);

signals:
    void changed();

private:
    ColorSchemes() = default;

    bool paletteSet_ = false;
};

// Keeps the switch on the set the user chose, or on the desktop's when the choice is "System",
// from now on. The connections end with `context`.
void followColorScheme(const UserSettings& settings, const DesktopColorScheme& desktop, QObject* context);

} // namespace vexora
