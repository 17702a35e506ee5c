#include "support/network_threads.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace vexora::test {

namespace {

// The kernel keeps a thread's name to 15 characters: "QNetworkAccessManager thread".
constexpr char networkThreadName[] = "QNetworkAccessM";
constexpr int waitLimitMs = 5000;

bool networkThreadRunning()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == networkThreadName) {
            return true;
        }
    }
    return false;
}

void awaitNetworkThreadsEnded()
{
    const QDeadlineTimer deadline(waitLimitMs);
    while (networkThreadRunning() && !deadline.hasExpired()) {
        QThread::msleep(2);
    }
}

} // namespace

void awaitNetworkThreadsAtExit()
{
#ifdef Q_OS_LINUX
    static bool installed = false;
    if (!installed) {
        installed = true;
        qAddPostRoutine(awaitNetworkThreadsEnded);
    }
#endif
}

} // namespace vexora::test
