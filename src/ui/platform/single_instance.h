#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace vexora {

// One running application per user: a second start hands over to the first (which raises its
// window) and ends. The two meet on a local socket that only the user may use; a socket left by
// a run that crashed is removed.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);

    // The socket's name: per user, in the user's runtime folder when there is one.
    [[nodiscard]] static QString defaultServerName();

    // True when another instance took over the request; this one should end.
    [[nodiscard]] bool handOverToRunningInstance();
    // Starts answering later starts; false when the socket cannot be made (this run goes on).
    bool listen();

signals:
    // A later start asked for the window.
    void activationRequested();

private:
    QString serverName_;
    QLocalServer server_;
};

} // namespace vexora
