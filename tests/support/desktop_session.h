#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <memory>

#include <xcb/xcb.h>

namespace vexora::test {

// A desktop session of our own for a real program: an X server without a window manager
// (Xvfb) and a private session bus. Both stop with the fixture, and with the test process
// even when it is killed.
class XServer {
public:
    // Starts Xvfb on a free display; throws std::runtime_error when it does not come up.
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", for DISPLAY.
    [[nodiscard]] QString display() const { return display_; }

    // The mapped top-level window whose _NET_WM_PID is `pid`, or XCB_WINDOW_NONE.
    [[nodiscard]] xcb_window_t viewableWindowOf(qint64 pid);
    [[nodiscard]] bool isViewable(xcb_window_t window);
    // What a window manager sends when the user closes a window from its frame: a
    // WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
    void askToClose(xcb_window_t window);

private:
    [[nodiscard]] xcb_atom_t atom(const char* name);

    QProcess server_;
    QString display_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

class SessionBus {
public:
    // Starts `dbus-daemon --session` and connects to it as `connectionName`; throws
    // std::runtime_error when the daemon does not come up.
    explicit SessionBus(const QString& connectionName);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    [[nodiscard]] QString address() const { return address_; }
    [[nodiscard]] QDBusConnection connection() const { return QDBusConnection(name_); }

private:
    QProcess daemon_;
    QString address_;
    QString name_;
};

// Makes a child started by `process` die with the test process.
void endWithThisProcess(QProcess& process);

// The desktop's tray host as a program sees it on the session bus: it keeps the items that
// register until their service leaves the bus, as a real watcher does.
class StatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
public:
    // Takes the watcher's name and path on `bus`; throws std::runtime_error when it cannot.
    explicit StatusNotifierWatcher(QDBusConnection bus);
    ~StatusNotifierWatcher() override;

    [[nodiscard]] static bool isHostRegistered() { return true; }
    [[nodiscard]] static int protocolVersion() { return 0; }
    // Each item as "service/path", the form the protocol's hosts read.
    [[nodiscard]] QStringList registeredItems() const { return items_; }

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    void dropItemsOf(const QString& service);

    QDBusConnection bus_;
    QDBusServiceWatcher departures_;
    QStringList items_;
};

// The desktop's notification server: records what every notification says.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString summary;
        QString body;
    };

    // Takes the server's name and path on `bus`; throws std::runtime_error when it cannot.
    explicit NotificationServer(QDBusConnection bus);
    ~NotificationServer() override;

    [[nodiscard]] const QList<Shown>& shown() const { return shown_; }
    [[nodiscard]] qsizetype countWithSummary(const QString& summary) const;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    [[nodiscard]] QStringList GetCapabilities() const;
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) const;
    void CloseNotification(uint id);

private:
    QDBusConnection bus_;
    QList<Shown> shown_;
};

} // namespace vexora::test
