/*
 * Turns `Preferences` into a map of string words and reads such a map back. `storedPreferences`
 * writes each choice as a word. `readPreferences` parses each known key with its own parser, keeps
 * the default for a missing key, and lists every key it could not use. Both directions share
 * `appearanceWords`, so the words written are the words read. Reading takes its set of known keys
 * from `storedPreferences` of the defaults, so a key added there is known to reading too.
 */
#include "rules/preferences.h"

#include <QRegularExpression>

#include <array>
#include <optional>
#include <utility>

namespace vexora {
namespace {

// A new `Appearance` value needs a row here; without one it is written as "system" and reads back
// as `System`.
constexpr std::array<std::pair<Appearance, const char*>, 3> appearanceWords { {
    { Appearance::System, "system" },
    { Appearance::Light, "light" },
    { Appearance::Dark, "dark" },
} };

QString appearanceWord(Appearance appearance)
{
    for (const auto& [value, word] : appearanceWords) {
        if (value == appearance) {
            return QString::fromLatin1(word);
        }
    }
    // Falls back to the first row, "system", so every value is written as some word that reads
    // back.
    return QString::fromLatin1(appearanceWords.front().second);
}

std::optional<Appearance> appearanceFrom(const QString& word)
{
    for (const auto& [value, known] : appearanceWords) {
        // The comparison is exact: "Dark" or " dark" is rejected, not taken as `Dark`.
        if (word == QLatin1String(known)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<bool> switchFrom(const QString& word)
{
    // Only these two lowercase words count; "1", "yes" or "True" are rejected and the default
    // stays.
    if (word == u"true") {
        return true;
    }
    if (word == u"false") {
        return false;
    }
    return std::nullopt;
}

// Reads one key into `target`: a missing key leaves the default, a meaningless one is reported.
template <typename T, typename Parse>
void readKey(const QVariantMap& stored, const char* key, T& target, Parse parse, QStringList& rejected)
{
    const QString name = QString::fromLatin1(key);
    const auto found = stored.constFind(name);
    if (found == stored.constEnd()) {
        return;
    }
    // Settings files hold strings; a list ("a, b") or anything else is no answer.
    const std::optional<T> value
        = found->typeId() == QMetaType::QString ? parse(found->toString()) : std::optional<T>();
    if (value) {
        target = *value;
    } else {
        rejected.append(name);
    }
}

} // namespace

bool isDictionaryName(const QString& name)
{
    // "en_US" and "de_DE_frami" match; "e" fails for lack of a second leading letter, and "/usr/x"
    // fails on the "/".
    static const QRegularExpression pattern(u"^[A-Za-z]{2,3}([_-][A-Za-z0-9]+)*$"_qs);
    return pattern.match(name).hasMatch();
}

PreferencesReading readPreferences(const QVariantMap& stored)
{
    namespace keys = preference_keys;
    PreferencesReading reading;
    Preferences& preferences = reading.preferences;
    QStringList& rejected = reading.rejectedKeys;
    readKey(stored, keys::appearance, preferences.appearance, appearanceFrom, rejected);
    readKey(stored, keys::closeToTray, preferences.closeToTray, switchFrom, rejected);
    readKey(stored, keys::spellChecking, preferences.spellChecking, switchFrom, rejected);
    readKey(
        stored, keys::spellLanguage, preferences.spellLanguage,
        [](const QString& name) {
            // An empty name is accepted as is, so it keeps meaning the dictionary of the user's
            // language.
            return name.isEmpty() || isDictionaryName(name) ? std::optional(name) : std::nullopt;
        },
        rejected);
    readKey(stored, keys::notifications, preferences.notifications, switchFrom, rejected);
    // Only the keys of this default-filled map matter; a known key with a bad value was already
    // reported by `readKey` and is not added twice here.
    const QVariantMap known = storedPreferences({});
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (!known.contains(it.key())) {
            rejected.append(it.key());
        }
    }
    return reading;
}

QVariantMap storedPreferences(const Preferences& preferences)
{
    namespace keys = preference_keys;
    // These words must stay the ones `switchFrom` accepts, or a saved switch is rejected on the
    // next read.
    const auto word = [](bool on) { return on ? u"true"_qs : u"false"_qs; };
    return {
        { QString::fromLatin1(keys::appearance), appearanceWord(preferences.appearance) },
        { QString::fromLatin1(keys::closeToTray), word(preferences.closeToTray) },
        { QString::fromLatin1(keys::spellChecking), word(preferences.spellChecking) },
        { QString::fromLatin1(keys::spellLanguage), preferences.spellLanguage },
        { QString::fromLatin1(keys::notifications), word(preferences.notifications) },
    };
}

} // namespace vexora
