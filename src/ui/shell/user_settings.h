#pragma once

#include "platform/autostart.h"
#include "rules/preferences.h"
#include "util/installed.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vexora {

class SpellChecker;

// The user's preferences, kept in a settings file of the configuration folder. Every change is
// written at once. A file that cannot be read, or a value in it that means nothing, gives way to
// the defaults with one log line, and the file is written again with what holds. Starting at
// login is the autostart entry's presence.
class UserSettings final : public QObject, public Installable<UserSettings> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Installed by the application")
    Q_PROPERTY(int appearance READ appearance WRITE setAppearance NOTIFY changed)
    Q_PROPERTY(bool closeToTray READ closeToTray WRITE setCloseToTray NOTIFY changed)
    Q_PROPERTY(bool spellChecking READ spellChecking WRITE setSpellChecking NOTIFY changed)
    Q_PROPERTY(QString spellLanguage READ spellLanguage WRITE setSpellLanguage NOTIFY changed)
    Q_PROPERTY(bool notifications READ notifications WRITE setNotifications NOTIFY changed)
    Q_PROPERTY(bool startAtLogin READ startAtLogin WRITE setStartAtLogin NOTIFY changed)
    // Whether the desktop has a tray to close to; without one closing the window quits.
    Q_PROPERTY(bool trayAvailable READ trayAvailable NOTIFY changed)
public:
    // The file main uses: "vexora-desktop/settings.conf" in the user's configuration folder.
    [[nodiscard]] static QString defaultFilePath();

    explicit UserSettings(QString filePath, Autostart autostart = {}, QObject* parent = nullptr);

    [[nodiscard]] const Preferences& preferences() const { return preferences_; }
    [[nodiscard]] QString filePath() const { return filePath_; }

    [[nodiscard]] int appearance() const { return static_cast<int>(preferences_.appearance); }
    void setAppearance(int appearance);
    [[nodiscard]] bool closeToTray() const { return preferences_.closeToTray; }
    void setCloseToTray(bool on);
    [[nodiscard]] bool spellChecking() const { return preferences_.spellChecking; }
    void setSpellChecking(bool on);
    [[nodiscard]] QString spellLanguage() const { return preferences_.spellLanguage; }
    void setSpellLanguage(const QString& name);
    [[nodiscard]] bool notifications() const { return preferences_.notifications; }
    void setNotifications(bool on);
    [[nodiscard]] bool startAtLogin() const { return autostart_.enabled(); }
    void setStartAtLogin(bool on);
    [[nodiscard]] bool trayAvailable() const { return trayAvailable_; }
    void setTrayAvailable(bool available);

signals:
    void changed();

private:
    friend class Installable<UserSettings>;
    static std::unique_ptr<UserSettings> makeInert();

    void load();
    void change(const Preferences& preferences);
    // False, with one log line, when the file could not be written.
    bool save() const;

    QString filePath_;
    Autostart autostart_;
    Preferences preferences_;
    bool trayAvailable_ = false;
};

// Brings the spell checker in line with the settings: on or off, and the chosen dictionary.
void applySpellingSettings(const UserSettings& settings, SpellChecker& spelling);

} // namespace vexora
