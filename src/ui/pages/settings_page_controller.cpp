/*
 * Backs the settings page with the installed spelling dictionaries and the one in use, and passes
 * the user's pick on to UserSettings.
 */
#include "pages/settings_page_controller.h"

#include "platform/spell_checker.h"

namespace vexora {

SettingsPageController::SettingsPageController(QObject* parent)
    : QObject(parent)
{
    // The list is read only once, here, which matches the CONSTANT dictionaries property; without
    // a spell checker it stays empty and no change signal is connected.
    if (SpellChecker* checker = SpellChecker::installedOrNull()) {
        dictionaries_ = checker->dictionaries();
        connect(checker, &SpellChecker::changed, this, &SettingsPageController::dictionaryChanged);
    }
}

QString SettingsPageController::noTrayText()
{
    return u"This desktop shows no tray icons, so closing the window quits Vexora."_qs;
}

QString SettingsPageController::noDictionaryText()
{
    return u"No spelling dictionary is installed (Debian packages hunspell-*)."_qs;
}

int SettingsPageController::dictionaryIndex() const
{
    const SpellChecker* checker = SpellChecker::installedOrNull();
    // Returns -1 both when there is no checker and when its language is not in the list, for
    // example when the list is empty.
    return checker ? static_cast<int>(dictionaries_.indexOf(checker->language())) : -1;
}

void SettingsPageController::chooseDictionary(int index)
{
    // Out-of-range picks are ignored, such as the -1 a combo box gives when nothing is selected.
    if (index >= 0 && index < dictionaries_.size()) {
        UserSettings::instance().setSpellLanguage(dictionaries_.at(index));
    }
}

} // namespace vexora
