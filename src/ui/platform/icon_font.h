#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "rules/icons.h"

namespace vexora {

// The icon font on screen: QML draws `IconFont.glyph(IconFont.Download)` in `IconFont.family`.
// The icons and their glyphs are the rules' table (`rules/icons.h`); this object only loads the
// font and hands the table to QML.
class IconFont : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    QML_EXTENDED_NAMESPACE(vexora::icons)
    Q_PROPERTY(QString family READ family CONSTANT)
public:
    using QObject::QObject;

    // The font's family name; the font is loaded by installIconFont().
    [[nodiscard]] static QString family();

    Q_INVOKABLE [[nodiscard]] QString glyph(int icon) const;
    Q_INVOKABLE [[nodiscard]] QString label(int icon) const;
};

// Makes the icon font available to the application: its TrueType file from the system's font
// folder, or else whatever face of it the font database knows. False when there is none.
bool installIconFont();

} // namespace vexora
