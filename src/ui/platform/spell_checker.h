#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

namespace vexora {

// Spelling through hunspell and the dictionaries the system has installed (Debian's hunspell-*
// packages), plus the user's own word list, a plain UTF-8 file of one word per line. Answers
// are kept per word, so a text checked again as it is typed costs a lookup per word.
// The process has at most one, installed by main (and by tests); a program without one simply
// checks nothing.
class SpellChecker final : public QObject {
    Q_OBJECT
public:
    // Replaces the installed checker, destroying the one before; nullptr removes it.
    static void install(std::unique_ptr<SpellChecker> checker);
    // The installed checker, or null.
    [[nodiscard]] static SpellChecker* installedOrNull();

    // Where dictionaries are looked for: the folders hunspell's packages install to.
    [[nodiscard]] static QStringList defaultFolders();
    // The user's word list main uses: "vexora-desktop/words.txt" in the configuration folder.
    [[nodiscard]] static QString defaultWordListPath();

    SpellChecker(QStringList folders, QString wordListPath, QObject* parent = nullptr);
    ~SpellChecker() override;

    // The dictionaries found, by name ("en_US"), sorted.
    [[nodiscard]] QStringList dictionaries() const;
    // Loads a dictionary by name on a worker; an empty or unknown name takes the one of the
    // user's language, else the first found. `changed` follows once it is in use. False when
    // there is none at all.
    bool load(const QString& name);
    [[nodiscard]] QString language() const { return language_; }

    // Whether misspelt words are marked at all: on, and a dictionary loaded.
    [[nodiscard]] bool active() const { return enabled_ && hunspell_ != nullptr; }
    void setEnabled(bool enabled);

    [[nodiscard]] bool isCorrect(const QString& word);
    // Up to `most` replacements, best first.
    [[nodiscard]] QStringList suggestions(const QString& word, int most = 5) const;
    // Keeps the word in the user's list for good.
    void addToDictionary(const QString& word);
    // Accepts the word until the program ends.
    void ignore(const QString& word);

signals:
    // What counts as misspelt changed: marks must be drawn again.
    void changed();

private:
    [[nodiscard]] QString pathOf(const QString& name, const QString& suffix) const;
    [[nodiscard]] QByteArray encode(const QString& word) const;
    [[nodiscard]] QString decode(const std::string& word) const;

    QStringList folders_;
    QString wordListPath_;
    std::shared_ptr<Hunspell> hunspell_;
    // Counts the loads asked for; a dictionary read for an older one is dropped.
    int loading_ = 0;
    QString language_;
    QString encoding_;
    bool enabled_ = true;
    QHash<QString, bool> answers_;
    QSet<QString> ignored_;
};

} // namespace vexora
