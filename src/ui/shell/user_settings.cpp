/*
 * Holds the user's preferences, read once from an INI file through QSettings at construction and
 * checked by readPreferences. Each setter copies the current Preferences, alters one field and
 * hands the copy to change, which drops equal values, otherwise stores, saves the whole set and
 * emits changed. Tray availability lives only in memory, and starting at login is read from and
 * written to Autostart, never the file. An empty path means the file is never read or written.
 */
#include "shell/user_settings.h"

#include "platform/spell_checker.h"
#include "util/log.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vexora {
namespace {

// Gathers every key so readPreferences sees the whole file, unknown keys included.
QVariantMap readAll(QSettings& file)
{
    QVariantMap stored;
    const QStringList keys = file.allKeys();
    for (const QString& key : keys) {
        // A damaged file can hold a line with no key, which QSettings will not look up.
        stored.insert(key, key.isEmpty() ? QVariant() : file.value(key));
    }
    return stored;
}

// Accepts every int from System's value through Dark's value inclusive, so any int in that range
// is cast to Appearance.
bool isAppearance(int value)
{
    return value >= static_cast<int>(Appearance::System) && value <= static_cast<int>(Appearance::Dark);
}

} // namespace

// GenericConfigLocation is the user's general configuration folder, not an application-specific
// subfolder, hence the explicit "vexora-desktop" directory.
QString UserSettings::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/vexora-desktop/settings.conf"_qs;
}

UserSettings::UserSettings(QString filePath, Autostart autostart, QObject* parent)
    : QObject(parent)
    , filePath_(std::move(filePath))
    , autostart_(std::move(autostart))
{
    load();
}

// An empty path makes load return at once and save return false, so these settings keep the
// defaults in memory and never touch a file.
std::unique_ptr<UserSettings> UserSettings::makeInert()
{
    qCInfo(lcUi).noquote() << u"No settings were installed; using the defaults"_qs;
    return std::make_unique<UserSettings>(QString());
}

// A missing file is not created here; the defaults hold until the first accepted change calls
// save.
void UserSettings::load()
{
    const QFileInfo info(filePath_);
    if (filePath_.isEmpty() || !info.exists()) {
        return; // the defaults, written at the first change
    }
    QSettings file(filePath_, QSettings::IniFormat);
    // A directory or unreadable entry at the path, or a file QSettings could not parse, leaves the
    // defaults. Only a regular file is rewritten, so a directory at the path is never cleared.
    if (!info.isFile() || !info.isReadable() || file.status() != QSettings::NoError) {
        qCInfo(lcUi).noquote() << u"The settings file could not be read; using the defaults: "_qs + filePath_;
        if (info.isFile()) {
            save();
        }
        return;
    }
    // Rejected keys come back with default values in reading.preferences; the rewrite removes them
    // from the file, so the log line does not repeat on the next start.
    const PreferencesReading reading = readPreferences(readAll(file));
    preferences_ = reading.preferences;
    if (!reading.rejectedKeys.isEmpty()) {
        qCInfo(lcUi).noquote() << u"Settings that meant nothing were set to their defaults: "_qs
                + reading.rejectedKeys.join(u", "_qs);
        save();
    }
}

// Clears the file before writing, so any key not produced by storedPreferences disappears on every
// save. mkpath creates the folder for a first save into a fresh configuration directory.
bool UserSettings::save() const
{
    if (filePath_.isEmpty()) {
        return false;
    }
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSettings file(filePath_, QSettings::IniFormat);
    file.clear();
    const QVariantMap stored = storedPreferences(preferences_);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        file.setValue(it.key(), it.value());
    }
    // Flushes to disk now, so status reports the write's own result rather than a later one.
    file.sync();
    if (file.status() != QSettings::NoError) {
        qCInfo(lcUi).noquote() << u"The settings could not be saved: "_qs + filePath_;
        return false;
    }
    return true;
}

// Equal preferences return early with no write and no signal. A failed save does not undo
// anything: the new values stay in memory and changed is still emitted.
void UserSettings::change(const Preferences& preferences)
{
    if (preferences == preferences_) {
        return;
    }
    preferences_ = preferences;
    save();
    emit changed();
}

// Out-of-range values from QML are dropped without a signal.
void UserSettings::setAppearance(int appearance)
{
    if (!isAppearance(appearance)) {
        return;
    }
    Preferences next = preferences_;
    next.appearance = static_cast<Appearance>(appearance);
    change(next);
}

void UserSettings::setCloseToTray(bool on)
{
    Preferences next = preferences_;
    next.closeToTray = on;
    change(next);
}

void UserSettings::setSpellChecking(bool on)
{
    Preferences next = preferences_;
    next.spellChecking = on;
    change(next);
}

// An empty name is accepted as no chosen language; any other name must pass isDictionaryName.
void UserSettings::setSpellLanguage(const QString& name)
{
    if (!name.isEmpty() && !isDictionaryName(name)) {
        return;
    }
    Preferences next = preferences_;
    next.spellLanguage = name;
    change(next);
}

void UserSettings::setNotifications(bool on)
{
    Preferences next = preferences_;
    next.notifications = on;
    change(next);
}

// Not written to the file; emits only on an actual change.
void UserSettings::setTrayAvailable(bool available)
{
    if (available != trayAvailable_) {
        trayAvailable_ = available;
        emit changed();
    }
}

// With spell checking off no dictionary is loaded, but the chosen language stays in the settings
// for when it is turned back on.
void applySpellingSettings(const UserSettings& settings, SpellChecker& spelling)
{
    spelling.setEnabled(settings.spellChecking());
    if (settings.spellChecking()) {
        spelling.load(settings.spellLanguage());
    }
}

// Emits only when the value differs and Autostart reports success. On failure nothing is emitted,
// and since startAtLogin reads autostart_ directly, the property keeps its old value.
void UserSettings::setStartAtLogin(bool on)
{
    if (on != startAtLogin() && autostart_.setEnabled(on)) {
        emit changed();
    }
}

} // namespace vexora
