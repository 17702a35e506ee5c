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
    // The system may list the font in several formats; whichever it lists last is the face the
    // font database opens, and a WOFF2 face costs a decompression at the first icon. Added as
    // the application's own once the database is filled (families() fills it), the TrueType
    // file is registered last and so is the one opened.
    const bool known = QFontDatabase::families().contains(IconFont::family());
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(systemFontFile)) >= 0 || known) {
        return true;
    }
    qCInfo(lcPlatform).noquote() << u"Icon font not found: "_qs + QString::fromLatin1(systemFontFile);
    return false;
}

} // namespace vexora
