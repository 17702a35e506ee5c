#pragma once

#include "shell/user_settings.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The settings page over the master column: the user's settings, each applied as it changes,
// and what the desktop offers for them (a tray, spelling dictionaries).
class SettingsPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vexora::UserSettings* settings READ settings CONSTANT)
    // Why "Close to tray" cannot be turned on.
    Q_PROPERTY(QString noTrayText READ noTrayText CONSTANT)
    // The installed dictionaries, by name ("en_US"), and the one in use.
    Q_PROPERTY(QStringList dictionaries READ dictionaries CONSTANT)
    Q_PROPERTY(int dictionaryIndex READ dictionaryIndex NOTIFY dictionaryChanged)
    Q_PROPERTY(QString noDictionaryText READ noDictionaryText CONSTANT)
public:
    explicit SettingsPageController(QObject* parent = nullptr);

    [[nodiscard]] static UserSettings* settings() { return &UserSettings::instance(); }
    [[nodiscard]] static QString noTrayText();
    [[nodiscard]] QStringList dictionaries() const { return dictionaries_; }
    [[nodiscard]] int dictionaryIndex() const;
    [[nodiscard]] static QString noDictionaryText();

    // The user picked the dictionary at `index` of the list.
    Q_INVOKABLE void chooseDictionary(int index);

signals:
    void dictionaryChanged();

private:
    QStringList dictionaries_;
};

} // namespace vexora
