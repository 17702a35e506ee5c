/*
 * Supplies the QML attachment menu with its three entries and each entry's staggered reveal, and
 * forwards the upload-limit text and the picker title and filters to the free functions of the
 * same names.
 */
#include "media/attachment_menu.h"

#include "media/pick_file.h"
#include "rules/file_kinds.h"
#include "rules/icons.h"

#include <QVariantMap>

#include <algorithm>

namespace vexora {

double staggeredProgress(double menuProgress, int position, int count)
{
    // An empty menu gets 0, which also keeps the division below from dividing by zero.
    if (count <= 0) {
        return 0;
    }
    const double start = static_cast<double>(position) / count;
    // Example: three entries, position 1, menu at 0.5: start is 1/3, so (0.5 - 0.333) * 3 = 0.5,
    // half shown; below 1/3 it clamps to 0, from 2/3 on to 1.
    return std::clamp((menuProgress - start) * count, 0.0, 1.0);
}

QVariantList AttachmentMenuRules::entries() const
{
    const auto entry = [](const QString& label, icons::Icon icon, int kind) {
        return QVariantMap { { u"label"_qs, label }, { u"glyph"_qs, icons::glyphFor(icon) }, { u"kind"_qs, kind } };
    };
    return {
        entry(u"Photo"_qs, icons::Photo, PhotoKind),
        entry(u"Video"_qs, icons::PlayCircle, VideoKind),
        entry(u"Document"_qs, icons::AttachFile, OtherFileKind),
    };
}

double AttachmentMenuRules::entryProgress(double menuProgress, int position, int count) const
{
    return staggeredProgress(menuProgress, position, count);
}

QString AttachmentMenuRules::uploadLimitText() const
{
    // The vexora:: prefix picks the free function, not this member of the same name.
    return vexora::uploadLimitText();
}

QString AttachmentMenuRules::pickerTitle(int kind) const
{
    return vexora::pickerTitle(kind);
}

QStringList AttachmentMenuRules::pickerFilters(int kind) const
{
    return vexora::pickerFilters(kind);
}

} // namespace vexora
