#include "platform/icon_font.h"

#include "util/log.h"

#include <QDebug>
#include <QFontDatabase>

namespace vexora {

namespace {

constexpr auto systemFontFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

} // namespace

QString IconFont::family()
{
    return u"Material Icons"_qs;
}

QString IconFont::glyph(int icon) const
{
    return icons::glyphFor(static_cast<icons::Icon>(icon));
}

QString IconFont::label(int icon) const
{
    return icons::labelFor(static_cast<icons::Icon>(icon));
}

bool installIconFont()
{
    if (QFontDatabase::families().contains(IconFont::family())) {
        return true;
    }
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(systemFontFile)) < 0) {
        qCInfo(lcPlatform).noquote() << u"Icon font not found: "_qs + QString::fromLatin1(systemFontFile);
        return false;
    }
    return true;
}

} // namespace vexora
