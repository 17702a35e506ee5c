/*
 * Manages the XDG autostart entry, a file in the folder given at construction. Its presence is the
 * on/off state, enabled checks for it, and setEnabled writes or deletes it. The written Exec line
 * passes the program through desktop-entry quoting and then through the file's own string
 * escaping, in that order.
 */
#include "platform/autostart.h"

#include "util/log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace vexora {
namespace {

constexpr QLatin1String entryName("vexora-desktop.desktop");
// What makes an Exec argument need quotes.
constexpr QStringView reservedCharacters(u" \t\n\"'\\><~|&;$*?#()`");

} // namespace

Autostart::Autostart(QString folder, QString program)
    : folder_(std::move(folder))
    , program_(std::move(program))
{
}

QString Autostart::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart"_qs;
}

QString Autostart::entryPath() const
{
    return QDir(folder_).filePath(entryName);
}

bool Autostart::enabled() const
{
    // An empty folder always reads as off.
    return !folder_.isEmpty() && QFile::exists(entryPath());
}

bool Autostart::setEnabled(bool enabled) const
{
    // Without a folder, turning autostart off counts as success and turning it on as failure.
    if (folder_.isEmpty()) {
        return !enabled;
    }
    if (!enabled) {
        // An entry that is already missing counts as removed.
        if (!QFile::exists(entryPath()) || QFile::remove(entryPath())) {
            return true;
        }
        qCInfo(lcPlatform).noquote() << u"Could not remove the autostart entry "_qs + entryPath();
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any old entry as it was.
    QSaveFile file(entryPath());
    // The folder is created first, and the chain stops at the first step that fails.
    const bool written = QDir().mkpath(folder_) && file.open(QIODevice::WriteOnly)
        && file.write(entryText(program_)) >= 0 && file.commit();
    if (!written) {
        qCInfo(lcPlatform).noquote() << u"Could not write the autostart entry "_qs + entryPath();
    }
    return written;
}

QString Autostart::execProgram(const QString& program)
{
    QString word = program;
    // A literal % is doubled because the Exec key treats % as the start of a field code.
    word.replace(u'%', u"%%"_qs);
    const bool needsQuotes
        = std::any_of(word.cbegin(), word.cend(), [](QChar c) { return reservedCharacters.contains(c); });
    // Example: /opt/my app/vexora contains a space and so becomes "/opt/my app/vexora"; inside the
    // quotes, ", `, $ and backslash get a backslash in front.
    if (needsQuotes) {
        QString quoted;
        for (const QChar c : std::as_const(word)) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
                quoted += u'\\';
            }
            quoted += c;
        }
        word = u'"' + quoted + u'"';
    }
    // The file's string escapes come on top of the Exec quoting.
    word.replace(u'\\', u"\\\\"_qs);
    // Newlines and tabs become \n and \t so the value stays on its one line of the file.
    word.replace(u'\n', u"\\n"_qs);
    word.replace(u'\t', u"\\t"_qs);
    return word;
}

QByteArray Autostart::entryText(const QString& program)
{
    // The entry starts the program with --hidden, and the placeholder receives the escaped
    // program.
    const QString text = u"[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Vexora\n"
                         "Comment=Read and write your phone's Vexora chats on the desktop\n"
                         "Exec=%1 --hidden\n"
                         "Icon=vexora-desktop\n"
                         "Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n"_qs.arg(execProgram(program));
    return text.toUtf8();
}

} // namespace vexora
