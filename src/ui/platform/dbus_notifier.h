#pragma once

#include "util/notifier.h"

#include <QDBusConnection>
#include <QObject>

namespace vexora {

// New-message notifications through the freedesktop notification service.
class DbusNotifier final : public QObject, public Notifier {
    Q_OBJECT
public:
    explicit DbusNotifier(QDBusConnection connection, QObject* parent = nullptr);

    // Asks the service without waiting for its answer; a missing service costs one log line.
    void showNotificationsWithThreadIdentifier(const QString& text) override;

private:
    QDBusConnection connection_;
};

} // namespace vexora
