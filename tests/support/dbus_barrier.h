#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QString>

namespace vexora::test {

// Calls `method` (no arguments) of a test service over `client` and waits for its answer. The
// service answers one connection's calls in the order they came, and the answers reach the
// client in that order, so once this returns true the client has handled the answer to every
// call it made to that service before: what those answers would cause has happened by then.
inline bool awaitEarlierAnswers(const QDBusConnection& client, const QString& service, const QString& path,
    const QString& interface, const QString& method)
{
    QDBusPendingCallWatcher barrier(client.asyncCall(QDBusMessage::createMethodCall(service, path, interface, method)));
    QSignalSpy answered(&barrier, &QDBusPendingCallWatcher::finished);
    return answered.wait(10'000) && !barrier.isError();
}

} // namespace vexora::test
