#pragma once

#include "shell/user_settings.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The settings page over the master column: the user's settings, each applied as it changes.
class SettingsPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vexora::UserSettings* settings READ settings CONSTANT)
    // Why "Close to tray" cannot be turned on.
    Q_PROPERTY(QString noTrayText READ noTrayText CONSTANT)
public:
    using QObject::QObject;

    [[nodiscard]] static UserSettings* settings() { return &UserSettings::instance(); }
    [[nodiscard]] static QString noTrayText()
    {
        return u"This desktop shows no tray icons, so closing the window quits Vexora."_qs;
    }
};

} // namespace vexora
