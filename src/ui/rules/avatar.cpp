/*
 * Produces avatar letters, repaired image addresses and colours picked from the sender palette by
 * a stable hash of a text.
 */
#include "rules/avatar.h"

#include "rules/palette.h"

#include <cstdlib>

namespace vexora::display {

QString getInitials(const QString& name, bool isGroup)
{
    return name.left(isGroup ? 2 : 1).toUpper();
}

QString getProperUrl(const QString& url)
{
    if (url.contains(u"https://")) {
        return url;
    }
    QString fixed = url;
    const qsizetype at = fixed.indexOf(u"https:/");
    if (at >= 0) {
        fixed.replace(at, 7, u"https://"_qs);
    }
    return fixed;
}

const QList<QRgb> VXColorGenerator::MATERIAL = lightPalette().senderColors;

namespace {

QRgb pickedBy(const QString& text, const QList<QRgb>& colors)
{
    if (text == u"#") {
        return currentPalette().unnamedAvatar.rgba();
    }
    // qHash with seed 0 is stable for the same text within and across runs.
    const auto hash = static_cast<qint64>(static_cast<int>(qHash(text, 0)));
    // The hash is read as a signed int before it is widened, so llabs stays within qint64 and the
    // index falls in 0..size−1.
    return colors.at(static_cast<qsizetype>(std::llabs(hash) % colors.size()));
}

} // namespace

QRgb VXColorGenerator::getColor(const QString& text)
{
    return pickedBy(text, currentPalette().senderColors);
}

QRgb avatarColor(const QString& name)
{
    return pickedBy(name.isEmpty() ? u"#"_qs : name.left(1), VXColorGenerator::MATERIAL);
}

} // namespace vexora::display
