#include "single_instance.h"

#include <QDebug>
#include <QDir>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace vexora {

namespace {

constexpr int answerWaitMs = 1000;
const QByteArray activateRequest = "activate\n";

QString userTag()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent)
    , serverName_(std::move(serverName))
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(activateRequest)) {
                    emit activationRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

QString SingleInstance::defaultServerName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) {
        return runtime + u"/vexora-desktop.socket"_qs;
    }
    return u"vexora-desktop-"_qs + userTag();
}

bool SingleInstance::handOverToRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(answerWaitMs)) {
        return false; // nobody there, or a socket left by a crash
    }
    socket.write(activateRequest);
    const bool sent = socket.waitForBytesWritten(answerWaitMs);
    // The running instance closes the connection once it has read the request.
    socket.waitForDisconnected(answerWaitMs);
    return sent;
}

bool SingleInstance::listen()
{
    if (server_.listen(serverName_)) {
        return true;
    }
    // Nothing answered on it a moment ago: what is there was left by a run that ended abruptly.
    QLocalServer::removeServer(serverName_);
    if (server_.listen(serverName_)) {
        return true;
    }
    qInfo().noquote() << u"Cannot watch for a second start: "_qs + server_.errorString();
    return false;
}

} // namespace vexora
