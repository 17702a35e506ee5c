#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vexora {

// The user's choices of how the program fits the desktop. None of them is chat data; they
// outlive a logout. Whether it starts at login is not among them: the autostart entry itself
// says so, also after the desktop's own settings removed it.
enum class Appearance : int { System = 0, Light = 1, Dark = 2 };

struct Preferences {
    Appearance appearance = Appearance::System;
    bool closeToTray = false;
    bool spellChecking = true;
    // A dictionary name such as "en_US"; empty picks the one of the user's language.
    QString spellLanguage;
    bool notifications = true;
    friend bool operator==(const Preferences&, const Preferences&) = default;
};

// The stored form: one key per choice, each value a plain string.
namespace preference_keys {
inline constexpr char appearance[] = "appearance";
inline constexpr char closeToTray[] = "closeToTray";
inline constexpr char spellChecking[] = "spellChecking";
inline constexpr char spellLanguage[] = "spellLanguage";
inline constexpr char notifications[] = "notifications";
} // namespace preference_keys

struct PreferencesReading {
    Preferences preferences;
    // The keys that meant nothing: unknown ones, and known ones whose value was replaced by its
    // default.
    QStringList rejectedKeys;
};

// What a stored map says. A missing key takes its default quietly; a value that is not one of
// the key's words (a typo, a number where "true" belongs, a path where a dictionary name belongs)
// takes its default and is reported, and so is a key the program does not know (a damaged file
// is mostly such keys).
[[nodiscard]] PreferencesReading readPreferences(const QVariantMap& stored);
[[nodiscard]] QVariantMap storedPreferences(const Preferences& preferences);

// True for a dictionary name hunspell's packages use: letters, digits and "_" or "-", such as
// "en_US" or "de_DE_frami"; never a path.
[[nodiscard]] bool isDictionaryName(const QString& name);

} // namespace vexora
