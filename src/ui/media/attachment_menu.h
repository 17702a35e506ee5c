#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The entry at `position` from the bottom of a menu of `count` entries stays hidden for the
// first position/count of the menu's animation, appears during the next 1/count, and then stays:
// opening brings the entries in from the bottom up, closing takes them out from the top down.
[[nodiscard]] double staggeredProgress(double menuProgress, int position, int count);

// The attachment menu's entries, their animation and the pickers they open, for the QML menu.
class AttachmentMenuRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Top to bottom: each a map of label, glyph, accessible name and kind.
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
    // What the alert says when a picked file is too big to send.
    Q_PROPERTY(QString uploadLimitText READ uploadLimitText CONSTANT)
public:
    using QObject::QObject;

    [[nodiscard]] QVariantList entries() const;
    [[nodiscard]] QString uploadLimitText() const;
    Q_INVOKABLE [[nodiscard]] double entryProgress(double menuProgress, int position, int count) const;
    // The file picker of a kind: its title and name filters.
    Q_INVOKABLE [[nodiscard]] QString pickerTitle(int kind) const;
    Q_INVOKABLE [[nodiscard]] QStringList pickerFilters(int kind) const;
};

} // namespace vexora
