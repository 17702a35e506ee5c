#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace vexora::display {

// The avatar's letters: two for a group (one when the name has one), one for a person.
[[nodiscard]] QString getInitials(const QString& name, bool isGroup);

// Repairs addresses whose double slash was squeezed into one ("https:/host/a.png").
[[nodiscard]] QString getProperUrl(const QString& url);

// The 13-colour palette, picked by a hash of the text; "#" has a fixed colour. `getColor` gives a
// name's colour in the set in use (the dark set has lighter tints of the same hues).
struct VXColorGenerator {
    static const QList<QRgb> MATERIAL;
    [[nodiscard]] static QRgb getColor(const QString& text);
};
// The avatar colour: from the first character of the name (the palette's "#" colour when
// the name is empty, so an empty name still draws a circle). The same in every set: white
// initials read on it on any ground.
[[nodiscard]] QRgb avatarColor(const QString& name);

} // namespace vexora::display
