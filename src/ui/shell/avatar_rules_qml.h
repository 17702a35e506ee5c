#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The avatar rules for screens that draw a name without a list model behind it.
class AvatarRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE [[nodiscard]] QString initials(const QString& name, bool isGroup) const;
    Q_INVOKABLE [[nodiscard]] QColor avatarColor(const QString& name) const;
    // The picture's image source: the corrected address through the mutual-TLS provider, or
    // nothing for an empty address.
    Q_INVOKABLE [[nodiscard]] QString avatarSource(const QString& profileUrl) const;
};

} // namespace vexora
