/*
 * Asks the desktop's file manager over D-Bus to show a file selected, and falls back to opening
 * the file's folder. Without a connected bus it opens the folder at once. Otherwise the ShowItems
 * call is made asynchronously, and a watcher opens the folder only when the call comes back with
 * an error.
 */
#include "platform/show_in_folder.h"

#include "util/log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace vexora {

namespace {

void openFolder(const QUrl& folder)
{
    if (!QDesktopServices::openUrl(folder)) {
        qCInfo(lcPlatform).noquote() << u"Could not open the folder of the file"_qs;
    }
}

} // namespace

void showInFolder(const QString& path, const QDBusConnection& bus)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    const QString fileManager = u"org.freedesktop.FileManager1"_qs;
    QDBusMessage call = QDBusMessage::createMethodCall(
        fileManager, u"/org/freedesktop/FileManager1"_qs, fileManager, u"ShowItems"_qs);
    // ShowItems takes a list of file URIs and a startup id, which is left empty here.
    call << QStringList { QUrl::fromLocalFile(path).toString() } << QString();
    // The bus starts a file manager that is installed but not running; an error means none is.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The watcher has no parent and deletes itself once the answer is in; the folder URL is
    // captured by value because the function has already returned.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) {
            openFolder(folder);
        }
        finished->deleteLater();
    });
}

} // namespace vexora
