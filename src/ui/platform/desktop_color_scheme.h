#pragma once

#include "rules/palette.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace vexora {

// Whether the desktop is light or dark: the "color-scheme" setting of the desktop portal, read
// at start and followed while the program runs; where no portal answers, the lightness of the
// palette the Qt platform theme gave the application before the program set its own.
class DesktopColorScheme final : public QObject {
    Q_OBJECT
public:
    explicit DesktopColorScheme(QDBusConnection bus, QObject* parent = nullptr);

    [[nodiscard]] ColorScheme scheme() const { return portalScheme_.value_or(themeScheme_); }
    // True once the portal has answered; the platform theme's guess stands until then.
    [[nodiscard]] bool followsPortal() const { return portalScheme_.has_value(); }

    // The portal's value: 1 asks for dark, 2 for light and 0 says the user has no preference
    // (light, as applications start); anything else is no answer.
    [[nodiscard]] static std::optional<ColorScheme> fromPortalValue(const QVariant& value);

    static constexpr char portalService[] = "org.freedesktop.portal.Desktop";
    static constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
    static constexpr char settingsInterface[] = "org.freedesktop.portal.Settings";
    static constexpr char appearanceNamespace[] = "org.freedesktop.appearance";
    static constexpr char colorSchemeKey[] = "color-scheme";

signals:
    void changed();

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void readPortal();
    void usePortalValue(const QVariant& value);

    QDBusConnection bus_;
    ColorScheme themeScheme_;
    std::optional<ColorScheme> portalScheme_;
};

} // namespace vexora
