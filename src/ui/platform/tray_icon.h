#pragma once

#include <QImage>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

namespace vexora {

// The application's icon in the desktop's tray (a StatusNotifierItem where the desktop has a
// watcher for them): the mark with the unread count drawn on it, a click that shows or hides the
// window, and a menu with "Show Vexora" and "Quit". Needs a QApplication.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);

    // Whether the desktop has a tray at all; without one the icon is never shown.
    [[nodiscard]] static bool available();

    void show() { tray_.show(); }
    // Draws `badge` ("3", "99+", or nothing) on the icon.
    void setBadge(const QString& badge);
    [[nodiscard]] QString badge() const { return badge_; }
    [[nodiscard]] const QMenu& menu() const { return menu_; }

    // The mark at `size` pixels with `badge` in its corner.
    [[nodiscard]] static QImage image(int size, const QString& badge);

signals:
    void toggleRequested();
    void showRequested();
    void quitRequested();

private:
    QSystemTrayIcon tray_;
    QMenu menu_;
    QString badge_;
};

} // namespace vexora
