#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWindow>

namespace vexora {

class LauncherEntry;
class TrayIcon;
class UserSettings;

// What the program shows of itself outside its window: the unread count on the tray icon and
// on the launcher, and, when the user asked for it and the desktop has a tray, a window that
// hides to the tray on close while the session goes on.
class DesktopPresence final : public QObject {
    Q_OBJECT
public:
    // `tray` is null where the desktop has none.
    DesktopPresence(QWindow& window, TrayIcon* tray, LauncherEntry& launcher, const UserSettings& settings,
        QObject* parent = nullptr);
    ~DesktopPresence() override;

    // Closing the window hides it instead of ending the program.
    [[nodiscard]] bool closeHidesWindow() const;
    // Whether a start with these arguments stays in the tray: "--hidden" asks for it, and it
    // takes a tray to come back from.
    [[nodiscard]] static bool startsHidden(const QStringList& arguments, bool trayAvailable);

    void showWindow();
    void toggleWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshCount();

    QPointer<QWindow> window_;
    TrayIcon* tray_;
    LauncherEntry& launcher_;
    const UserSettings& settings_;
};

} // namespace vexora
