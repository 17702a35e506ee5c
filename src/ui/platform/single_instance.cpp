#include "platform/single_instance.h"

#include "transfer/transfer_paths.h"
#include "util/log.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace vexora {

namespace {

const QByteArray activateRequest = "activate\n";

} // namespace

SingleInstance::SingleInstance(QString folder, Waits waits, QObject* parent)
    : QObject(parent)
    , folder_(std::move(folder))
    , waits_(waits)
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

QString SingleInstance::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::serverName() const
{
#ifdef Q_OS_WIN
    // Named pipes are not files: the name is per user instead.
    return u"vexora-desktop-"_qs + qEnvironmentVariable("USERNAME");
#else
    return QDir(folder_).filePath(u"vexora-desktop.socket"_qs);
#endif
}

SingleInstance::Start SingleInstance::start(std::chrono::milliseconds patience)
{
    if (folder_.isEmpty()) {
        qCInfo(lcPlatform).noquote() << u"No private runtime folder: a second start will not be noticed"_qs;
        return Start::Unguarded;
    }
    lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(u"vexora-desktop.lock"_qs));
    // Held for the whole run: only a holder that is no longer running makes it stale.
    lock_->setStaleLockTime(0);
    const QDeadlineTimer deadline(patience);
    for (;;) {
        if (lock_->tryLock(0)) {
            listen();
            return Start::Primary;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            qCInfo(lcPlatform).noquote() << u"Cannot take the single-instance lock in "_qs + folder_;
            return Start::Unguarded;
        }
        if (handOver()) {
            return Start::HandedOver;
        }
        if (deadline.hasExpired()) {
            qCInfo(lcPlatform).noquote() << u"The running instance does not answer; starting beside it"_qs;
            return Start::Unguarded;
        }
        // The holder is still on its way to listening.
        QThread::msleep(static_cast<unsigned long>(waits_.retryPause.count()));
    }
}

bool SingleInstance::handOver() const
{
    const int answerWaitMs = static_cast<int>(waits_.answer.count());
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(answerWaitMs)) {
        return false;
    }
    socket.write(activateRequest);
    const bool sent = socket.waitForBytesWritten(answerWaitMs);
    // The running instance closes the connection once it has read the request.
    socket.waitForDisconnected(answerWaitMs);
    return sent;
}

void SingleInstance::listen()
{
    // Whatever is at the name now was left by a run that ended abruptly: the lock is ours.
    QLocalServer::removeServer(serverName());
    if (!server_.listen(serverName())) {
        qCInfo(lcPlatform).noquote() << u"Cannot watch for a second start: "_qs + server_.errorString();
    }
}

SingleInstance::Start startAsSingleInstance(SingleInstance& instance)
{
    const SingleInstance::Start started = instance.start();
    if (started == SingleInstance::Start::Primary) {
        removeTransferFolderLeftovers();
    }
    return started;
}

} // namespace vexora
