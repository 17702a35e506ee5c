/*
 * Lets QML call the avatar display rules, turning their results into colours and image-provider
 * sources.
 */
#include "display_rules_qml.h"

#include "display_rules.h"

#include <QUrl>

namespace vexora {

QString DisplayRules::initials(const QString& name, bool isGroup) const
{
    return display::getInitials(name, isGroup);
}

QColor DisplayRules::avatarColor(const QString& name) const
{
    return QColor::fromRgba(display::avatarColor(name));
}

QString DisplayRules::avatarSource(const QString& profileUrl) const
{
    const QString url = display::getProperUrl(profileUrl);
    if (url.isEmpty()) {
        return {};
    }
    // An empty address gives no source at all. Otherwise the whole repaired address is
    // percent-encoded into one path part.
    return u"image://avatar/"_qs + QString::fromLatin1(QUrl::toPercentEncoding(url));
}

} // namespace vexora
