#pragma once

#include "util/notifier.h"

#include <QObject>
#include <QSystemTrayIcon>

namespace vexora {

// New-message notifications where there is no freedesktop service (Windows): the message
// balloon of the application's tray icon. Needs a QApplication.
class TrayNotifier final : public QObject, public Notifier {
    Q_OBJECT
public:
    explicit TrayNotifier(QObject* parent = nullptr);

    void showNotificationsWithThreadIdentifier(const QString& text) override;

private:
    QSystemTrayIcon tray_;
};

} // namespace vexora
