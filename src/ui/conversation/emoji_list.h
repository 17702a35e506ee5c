#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The emoji picker's entries for the screens, in Unicode's order.
class EmojiList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList all READ all CONSTANT)
public:
    using QObject::QObject;
    [[nodiscard]] static QStringList all();
};

} // namespace vexora
