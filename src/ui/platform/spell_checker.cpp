/*
 * Checks spelling with hunspell. load picks a dictionary name and reads its .aff and .dic files,
 * plus the user's word list, on a pool thread. It hands the result back to the application's
 * thread, where a generation count drops any result that a newer load has superseded. isCorrect
 * and suggestions convert words to and from the dictionary's encoding, and isCorrect caches its
 * answers per word; each load and each added word invalidates cached answers. A single checker can
 * be installed process-wide and is fetched with installedOrNull.
 */
#include "platform/spell_checker.h"

#include "util/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThreadPool>

#include <hunspell.hxx>

namespace vexora {

namespace {

// A word in the dictionary's own encoding (most are UTF-8).
QByteArray encodeFor(const QString& encoding, const QString& word)
{
    QStringEncoder encoder(encoding.toLatin1().constData());
    // An encoding name that Qt does not know falls back to UTF-8.
    return encoder.isValid() ? QByteArray(encoder.encode(word)) : word.toUtf8();
}

// Opens a dictionary and adds the user's own words to it. Runs on a worker.
std::shared_ptr<Hunspell> openDictionary(const QString& aff, const QString& dic, const QString& wordListPath)
{
    auto hunspell = std::make_shared<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    const QString encoding = QString::fromStdString(hunspell->get_dict_encoding());
    QFile list(wordListPath);
    // A missing or unreadable word list is skipped and the dictionary loads without it.
    if (!wordListPath.isEmpty() && list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!list.atEnd()) {
            const QString word = QString::fromUtf8(list.readLine()).trimmed();
            if (!word.isEmpty()) {
                hunspell->add(encodeFor(encoding, word).toStdString());
            }
        }
    }
    return hunspell;
}

} // namespace

QStringList SpellChecker::defaultFolders()
{
    return { u"/usr/share/hunspell"_qs, u"/usr/share/myspell/dicts"_qs };
}

QString SpellChecker::defaultWordListPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/vexora-desktop/words.txt"_qs;
}

SpellChecker::SpellChecker(QStringList folders, QString wordListPath, QObject* parent)
    : QObject(parent)
    , folders_(std::move(folders))
    , wordListPath_(std::move(wordListPath))
{
}

SpellChecker::~SpellChecker() = default;

namespace {

std::unique_ptr<SpellChecker>& installedChecker()
{
    // A function-local static: the installed checker lives until static destruction unless install
    // replaces it.
    static std::unique_ptr<SpellChecker> checker;
    return checker;
}

} // namespace

void SpellChecker::install(std::unique_ptr<SpellChecker> checker)
{
    installedChecker() = std::move(checker);
}

SpellChecker* SpellChecker::installedOrNull()
{
    return installedChecker().get();
}

QStringList SpellChecker::dictionaries() const
{
    QStringList names;
    for (const QString& folder : folders_) {
        const QStringList found = QDir(folder).entryList({ u"*.dic"_qs }, QDir::Files | QDir::Readable);
        for (const QString& file : found) {
            const QString name = QFileInfo(file).completeBaseName();
            // A .dic counts only if a matching .aff exists in some folder; a name found twice is
            // listed once, and pathOf always takes the first folder that has the file.
            if (!names.contains(name) && QFile::exists(pathOf(name, u".aff"_qs))) {
                names.append(name);
            }
        }
    }
    names.sort();
    return names;
}

QString SpellChecker::pathOf(const QString& name, const QString& suffix) const
{
    for (const QString& folder : folders_) {
        const QString path = QDir(folder).filePath(name + suffix);
        if (QFile::exists(path)) {
            return path;
        }
    }
    return {};
}

bool SpellChecker::load(const QString& name)
{
    const QStringList known = dictionaries();
    // Example: "de_DE" is asked for but not installed and the system locale is "en_US", which is
    // installed, so en_US is chosen; failing both, the first name in sorted order is used.
    QString chosen = known.contains(name) ? name : QLocale::system().name();
    if (!known.contains(chosen)) {
        chosen = known.isEmpty() ? QString() : known.constFirst();
    }
    // Returns early for the same name even while its read is still running, so the worker is not
    // started twice.
    if (chosen == language_ && !chosen.isEmpty()) {
        return true; // loaded, or on its way
    }
    // Drops the old dictionary and its cached answers, and bumps the generation so a read still
    // under way for an older load is ignored when it arrives.
    hunspell_.reset();
    language_ = chosen;
    answers_.clear();
    ++loading_;
    if (chosen.isEmpty()) {
        qCInfo(lcPlatform).noquote() << u"No spelling dictionary is installed; nothing is checked"_qs;
        emit changed();
        return false;
    }
    // Reading a dictionary takes tens of milliseconds: never on the UI thread, nor at start-up's
    // expense. Until it is here nothing is marked.
    QPointer<SpellChecker> self(this);
    QThreadPool::globalInstance()->start([self, generation = loading_, aff = pathOf(chosen, u".aff"_qs),
                                             dic = pathOf(chosen, u".dic"_qs), words = wordListPath_] {
        std::shared_ptr<Hunspell> opened = openDictionary(aff, dic, words);
        // Queued onto the application object's thread. The QPointer covers a checker destroyed
        // meanwhile, and the generation check covers a newer load.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, generation, opened] {
            if (self && generation == self->loading_) {
                self->hunspell_ = opened;
                self->encoding_ = QString::fromStdString(opened->get_dict_encoding());
                emit self->changed();
            }
        });
    });
    // Emitted now as well: hunspell_ is null until the read lands, so active() is false and
    // existing marks must go.
    emit changed();
    return true;
}

void SpellChecker::setEnabled(bool enabled)
{
    if (enabled != enabled_) {
        enabled_ = enabled;
        emit changed();
    }
}

QByteArray SpellChecker::encode(const QString& word) const
{
    return encodeFor(encoding_, word);
}

QString SpellChecker::decode(const std::string& word) const
{
    QStringDecoder decoder(encoding_.toLatin1().constData());
    const QByteArray bytes = QByteArray::fromStdString(word);
    return decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromUtf8(bytes);
}

bool SpellChecker::isCorrect(const QString& word)
{
    // With no dictionary, every word passes; ignored words are checked before the cache.
    if (!hunspell_ || ignored_.contains(word)) {
        return true;
    }
    const auto known = answers_.constFind(word);
    if (known != answers_.constEnd()) {
        return *known;
    }
    const bool correct = hunspell_->spell(encode(word).toStdString());
    answers_.insert(word, correct);
    return correct;
}

QStringList SpellChecker::suggestions(const QString& word, int most) const
{
    QStringList found;
    if (!hunspell_) {
        return found;
    }
    for (const std::string& suggestion : hunspell_->suggest(encode(word).toStdString())) {
        // most 0 returns nothing; a negative most never matches, so every suggestion is returned.
        if (found.size() == most) {
            break;
        }
        found.append(decode(suggestion));
    }
    return found;
}

void SpellChecker::addToDictionary(const QString& word)
{
    const QString trimmed = word.trimmed();
    // A newline would split the entry across two lines of the one-word-per-line file.
    if (trimmed.isEmpty() || trimmed.contains(u'\n')) {
        return;
    }
    if (hunspell_) {
        hunspell_->add(encode(trimmed).toStdString());
    }
    // Drops a cached "misspelt" answer so the next check sees the added word.
    answers_.remove(trimmed);
    QDir().mkpath(QFileInfo(wordListPath_).absolutePath());
    QFile list(wordListPath_);
    // With an empty path the word is kept only in memory for this run, and the failure is logged.
    if (wordListPath_.isEmpty() || !list.open(QIODevice::Append | QIODevice::Text)
        || list.write((trimmed + u'\n').toUtf8()) < 0) {
        qCInfo(lcPlatform).noquote() << u"Could not keep the word in the personal word list "_qs + wordListPath_;
    }
    emit changed();
}

void SpellChecker::ignore(const QString& word)
{
    // Kept in memory only; nothing is written to the word list.
    ignored_.insert(word);
    emit changed();
}

} // namespace vexora
