/*
 * Builds a throwaway desktop session for tests: an Xvfb X server reached over XCB, a private
 * dbus-daemon, and two D-Bus services that record what a program under test does. Both daemons are
 * tied to the test process by a parent-death signal, and each is read up to its first stdout line
 * to learn its display number or bus address. XServer finds a program's windows by _NET_WM_PID and
 * closes them the way a window manager would. The watcher keeps registered tray items until their
 * service leaves the bus, and the notification server keeps every Notify call.
 */
#include "support/desktop_session.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QStandardPaths>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <sys/prctl.h>

namespace vexora::test {

namespace {

// One limit for any child to print its first line; Xvfb and dbus-daemon both use it.
constexpr int startTimeoutMs = 30'000;

// The first line a starting child writes on its standard output.
QByteArray firstLine(QProcess& process)
{
    // Waits in slices of whatever time is left and returns empty if the child closes its output or
    // 30 s pass without a full line.
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!process.canReadLine()) {
        // Clamped to at least 1 ms so the wait never gets a zero or negative timeout.
        if (deadline.hasExpired() || !process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            return {};
        }
    }
    // Drops the trailing newline, so Xvfb writing "99\n" gives "99".
    return process.readLine().trimmed();
}

// Asks with SIGTERM first and allows 10 s, then SIGKILL with 5 s more; a child that never ran is
// left alone.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished(5'000);
    }
}

// Scope guard for an XCB reply: XCB replies belong to the caller and are freed with free(), which
// also accepts the null reply of a failed request.
template <typename Reply> struct Freed {
    Reply* reply;
    ~Freed() { free(reply); }
};

} // namespace

void endWithThisProcess(QProcess& process)
{
    // Runs in the child between fork and exec, so the kernel sends it SIGTERM when the parent
    // dies, even by SIGKILL.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

XServer::XServer()
{
    const QString binary = QStandardPaths::findExecutable(u"Xvfb"_qs);
    if (binary.isEmpty()) {
        throw std::runtime_error("Xvfb is not installed (Debian package xvfb)");
    }
    endWithThisProcess(server_);
    // Only stderr is discarded; stdout must stay open because -displayfd 1 writes the display
    // number there.
    server_.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd picks a free display and writes its number to the descriptor given.
    server_.start(
        binary, { u"-displayfd"_qs, u"1"_qs, u"-nolisten"_qs, u"tcp"_qs, u"-screen"_qs, u"0"_qs, u"1280x800x24"_qs });
    // Empty when Xvfb exited or stayed silent for 30 s.
    const QByteArray number = firstLine(server_);
    if (number.isEmpty()) {
        throw std::runtime_error("Xvfb did not start");
    }
    display_ = u":"_qs + QString::fromLatin1(number);
    // xcb_connect returns a connection object even on failure, so success is checked with
    // xcb_connection_has_error.
    connection_ = xcb_connect(display_.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection_)) {
        throw std::runtime_error("could not connect to Xvfb");
    }
    // The root of the first screen, the only one configured by "-screen 0".
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

XServer::~XServer()
{
    if (connection_) {
        xcb_disconnect(connection_);
    }
    stop(server_);
}

// Interns with only_if_exists 0, so a missing atom is created; a failed request yields
// XCB_ATOM_NONE.
xcb_atom_t XServer::atom(const char* name)
{
    const Freed<xcb_intern_atom_reply_t> reply { xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr) };
    return reply.reply ? reply.reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// VIEWABLE means the window and all of its ancestors are mapped; a failed request, such as for a
// destroyed window, gives false.
bool XServer::isViewable(xcb_window_t window)
{
    const Freed<xcb_get_window_attributes_reply_t> attributes { xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr) };
    return attributes.reply && attributes.reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Without a window manager, top-level windows are not reparented, so scanning the root's direct
// children is enough; the first child carrying the pid and viewable wins.
xcb_window_t XServer::viewableWindowOf(qint64 pid)
{
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    const Freed<xcb_query_tree_reply_t> tree { xcb_query_tree_reply(
        connection_, xcb_query_tree(connection_, root_), nullptr) };
    if (!tree.reply) {
        return XCB_WINDOW_NONE;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.reply);
    for (int i = 0; i < xcb_query_tree_children_length(tree.reply); ++i) {
        const Freed<xcb_get_property_reply_t> property { xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr) };
        // Asks for one 32-bit CARDINAL, so a match needs exactly 4 bytes; a missing property or a
        // different type gives no value and is skipped.
        const bool ofPid = property.reply && xcb_get_property_value_length(property.reply) == 4
            && *static_cast<const uint32_t*>(xcb_get_property_value(property.reply)) == pid;
        if (ofPid && isViewable(children[i])) {
            return children[i];
        }
    }
    return XCB_WINDOW_NONE;
}

void XServer::askToClose(xcb_window_t window)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    // The second field carries the timestamp; CURRENT_TIME is used because there is no user event
    // to take one from.
    event.data.data32[1] = XCB_CURRENT_TIME;
    // An empty event mask makes the server deliver the message to the client that created the
    // window; xcb_flush is needed because XCB buffers requests.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

SessionBus::SessionBus(const QString& connectionName)
    : name_(connectionName)
{
    const QString binary = QStandardPaths::findExecutable(u"dbus-daemon"_qs);
    if (binary.isEmpty()) {
        throw std::runtime_error("dbus-daemon is not installed (Debian package dbus)");
    }
    endWithThisProcess(daemon_);
    // --print-address makes the daemon write its bus address as its first stdout line.
    daemon_.start(binary, { u"--session"_qs, u"--nofork"_qs, u"--print-address"_qs });
    address_ = QString::fromUtf8(firstLine(daemon_));
    // The connection is registered under name_, so connection() and the destructor can find it by
    // that name.
    if (address_.isEmpty() || !QDBusConnection::connectToBus(address_, name_).isConnected()) {
        throw std::runtime_error("the private session bus did not start");
    }
}

SessionBus::~SessionBus()
{
    // Disconnects before stopping the daemon, so the client does not outlive the bus it uses.
    QDBusConnection::disconnectFromBus(name_);
    stop(daemon_);
}

StatusNotifierWatcher::StatusNotifierWatcher(QDBusConnection bus)
    : bus_(std::move(bus))
{
    // Watches only for services leaving; each registering item's service is added to the watch
    // list below.
    departures_.setConnection(bus_);
    departures_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&departures_, &QDBusServiceWatcher::serviceUnregistered, this, &StatusNotifierWatcher::dropItemsOf);
    // Properties are exported too, so hosts can read RegisteredStatusNotifierItems and the other
    // protocol properties.
    const bool exported = bus_.registerObject(u"/StatusNotifierWatcher"_qs, this,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals | QDBusConnection::ExportAllProperties);
    if (!exported || !bus_.registerService(u"org.kde.StatusNotifierWatcher"_qs)) {
        throw std::runtime_error("could not take the status notifier watcher's name");
    }
}

StatusNotifierWatcher::~StatusNotifierWatcher()
{
    bus_.unregisterService(u"org.kde.StatusNotifierWatcher"_qs);
    bus_.unregisterObject(u"/StatusNotifierWatcher"_qs);
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& serviceOrPath)
{
    // An item names either its bus name (on the usual path) or only a path on the caller's
    // connection.
    const bool pathOnly = serviceOrPath.startsWith(u'/');
    // message() is the incoming D-Bus call, which QDBusContext makes available only during a slot
    // call; for example, ":1.5" sending "/Tray" gives ":1.5/Tray", and "org.example.Item" gives
    // "org.example.Item/StatusNotifierItem".
    const QString service = pathOnly ? message().service() : serviceOrPath;
    const QString item = service + (pathOnly ? serviceOrPath : u"/StatusNotifierItem"_qs);
    // A repeated registration is not stored twice, but the signal below is still emitted for every
    // call.
    if (!items_.contains(item)) {
        items_.append(item);
        departures_.addWatchedService(service);
    }
    emit StatusNotifierItemRegistered(item);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString& /*service*/)
{
    // Hosts are not stored; isHostRegistered reports true regardless.
    emit StatusNotifierHostRegistered();
}

void StatusNotifierWatcher::dropItemsOf(const QString& service)
{
    // Walks backwards so takeAt never shifts an index not yet visited; the "service/" prefix keeps
    // ":1.5" from matching ":1.50/...".
    for (qsizetype i = items_.size(); i-- > 0;) {
        if (items_[i].startsWith(service + u'/')) {
            emit StatusNotifierItemUnregistered(items_.takeAt(i));
        }
    }
    departures_.removeWatchedService(service);
}

NotificationServer::NotificationServer(QDBusConnection bus)
    : bus_(std::move(bus))
{
    if (!bus_.registerObject(u"/org/freedesktop/Notifications"_qs, this, QDBusConnection::ExportAllSlots)
        || !bus_.registerService(u"org.freedesktop.Notifications"_qs)) {
        throw std::runtime_error("could not take the notification server's name");
    }
}

NotificationServer::~NotificationServer()
{
    bus_.unregisterService(u"org.freedesktop.Notifications"_qs);
    bus_.unregisterObject(u"/org/freedesktop/Notifications"_qs);
}

qsizetype NotificationServer::countWithSummary(const QString& summary) const
{
    return std::count_if(
        shown_.cbegin(), shown_.cend(), [&summary](const Shown& shown) { return shown.summary == summary; });
}

// replacesId is ignored, so every call adds an entry; the returned id is the new count, which
// starts at 1.
uint NotificationServer::Notify(const QString& /*appName*/, uint /*replacesId*/, const QString& /*appIcon*/,
    const QString& summary, const QString& body, const QStringList& /*actions*/, const QVariantMap& /*hints*/,
    int /*timeout*/)
{
    shown_.append(Shown { summary, body });
    return uint(shown_.size());
}

QStringList NotificationServer::GetCapabilities() const
{
    return { u"body"_qs };
}

// D-Bus sends the return value first, then the output arguments: name, vendor, version, spec
// version.
QString NotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion) const
{
    vendor = u"Vexora tests"_qs;
    version = u"1"_qs;
    specVersion = u"1.2"_qs;
    return u"Recording notification server"_qs;
}

// Closing does nothing; shown() keeps every notification.
void NotificationServer::CloseNotification(uint /*id*/)
{
}

} // namespace vexora::test
