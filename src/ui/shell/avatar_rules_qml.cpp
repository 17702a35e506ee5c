/*
 * Forwards QML's avatar queries to the display rules and converts their results to Qt types.
 */
#include "shell/avatar_rules_qml.h"

#include "rules/avatar.h"

#include <QUrl>

namespace vexora {

QString AvatarRules::initials(const QString& name, bool isGroup) const
{
    return display::getInitials(name, isGroup);
}

QColor AvatarRules::avatarColor(const QString& name) const
{
    return QColor::fromRgba(display::avatarColor(name));
}

QString AvatarRules::avatarSource(const QString& profileUrl) const
{
    const QString url = display::getProperUrl(profileUrl);
    if (url.isEmpty()) {
        return {};
    }
    // The whole address is percent-encoded, '/' and ':' included, so the avatar image provider
    // receives it as one id.
    return u"image://avatar/"_qs + QString::fromLatin1(QUrl::toPercentEncoding(url));
}

} // namespace vexora
