/*
 * Decides whether the desktop is light or dark. It starts from a guess based on the lightness of
 * the platform palette, then asks the desktop portal once and follows its SettingChanged signal.
 * Both the reply to that request and later signals go through usePortalValue. Once a value is
 * accepted, the portal value replaces the guess, and changed is emitted only when the scheme in
 * effect actually flips.
 */
#include "platform/desktop_color_scheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QGuiApplication>
#include <QPalette>

namespace vexora {

namespace {

// The portal answers Read with the value wrapped in one variant more than the signal carries.
QVariant unwrapped(QVariant value)
{
    // The loop removes every QDBusVariant layer, so values arriving wrapped once or twice end up
    // as the same plain value.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

ColorScheme schemeOfThemePalette()
{
    const QPalette palette = QGuiApplication::palette();
    // Dark when the window background is darker than the window text, light otherwise, including
    // when both are equal.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness()
        ? ColorScheme::Dark
        : ColorScheme::Light;
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , themeScheme_(schemeOfThemePalette())
{
    // Without a bus connection, the palette guess is the only answer for the object's lifetime.
    if (!bus_.isConnected()) {
        return;
    }
    // The signal is connected before Read is sent, so a change that arrives while the read is
    // still pending is not missed.
    bus_.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
        QString::fromLatin1(settingsInterface), u"SettingChanged"_qs, this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
    readPortal();
}

std::optional<ColorScheme> DesktopColorScheme::fromPortalValue(const QVariant& value)
{
    bool isNumber = false;
    const QVariant plain = unwrapped(value);
    const uint number = plain.toUInt(&isNumber);
    // Strings are refused even when they look numeric: the text "1" gives no answer.
    if (!isNumber || plain.typeId() == QMetaType::QString) {
        return std::nullopt;
    }
    switch (number) {
    case 0:
    // 0 (no preference) and 2 both map to light.
    case 2:
        return ColorScheme::Light;
    case 1:
        return ColorScheme::Dark;
    default:
        return std::nullopt;
    }
}

void DesktopColorScheme::readPortal()
{
    QDBusMessage read = QDBusMessage::createMethodCall(QString::fromLatin1(portalService),
        QString::fromLatin1(portalPath), QString::fromLatin1(settingsInterface), u"Read"_qs);
    read << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(colorSchemeKey);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        // Deletion is scheduled first, so the watcher is freed on the error path as well.
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            // No portal, or one without the setting: the platform theme's guess stands.
            return;
        }
        usePortalValue(reply.value().variant());
    });
}

void DesktopColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // Other keys, and the same key in other namespaces, are ignored.
    if (group == QLatin1String(appearanceNamespace) && key == QLatin1String(colorSchemeKey)) {
        usePortalValue(value.variant());
    }
}

void DesktopColorScheme::usePortalValue(const QVariant& value)
{
    const std::optional<ColorScheme> scheme = fromPortalValue(value);
    if (!scheme) {
        // An unknown value leaves both portalScheme_ and the scheme in effect unchanged.
        qWarning().noquote() << "The desktop's colour scheme is not one we know; keeping the current one";
        return;
    }
    // The scheme in effect is read before the update. For example, if the theme guessed Dark and
    // the portal answers 1, followsPortal becomes true but changed is not emitted.
    const ColorScheme before = this->scheme();
    portalScheme_ = scheme;
    if (*scheme != before) {
        emit changed();
    }
}

} // namespace vexora
