#include "rules/avatar.h"

#include <cstdlib>

namespace vexora::display {

namespace {

constexpr QRgb hashColor = 0xFF7986CB;

} // namespace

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

const QList<QRgb> VXColorGenerator::MATERIAL = {
    0xFFBA68C8,
    0xFF9575CD,
    0xFF7986CB,
    0xFF64B5F6,
    0xFF4FC3F7,
    0xFF4DD0E1,
    0xFF4DB6AC,
    0xFF81C784,
    0xFFAED581,
    0xFFFF8A65,
    0xFFD4E157,
    0xFFFFB74D,
    0xFF90A4AE,
};

QRgb VXColorGenerator::getColor(const QString& text)
{
    if (text == u"#") {
        return hashColor;
    }
    // qHash with seed 0 is stable for the same text within and across runs.
    const auto hash = static_cast<qint64>(static_cast<int>(qHash(text, 0)));
    return MATERIAL.at(static_cast<qsizetype>(std::llabs(hash) % MATERIAL.size()));
}

QRgb avatarColor(const QString& name)
{
    return VXColorGenerator::getColor(name.isEmpty() ? u"#"_qs : name.left(1));
}

} // namespace vexora::display
