#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vexora {

class Conversation;
using ConversationPtr = std::shared_ptr<Conversation>;

// What the window's frame shows around the conversations: its title, the master page's header
// (peer light, menu, search) and the QR screen.
namespace display {

// The peer-status light: offline a red circle of 28 points with a crossed-out icon of 20,
// online a green one of 24 with a ticked icon of 16.
struct PeerLight {
    int icon; // an icons::Icon
    qreal diameter;
    qreal iconSize;
    QColor color;
};
[[nodiscard]] PeerLight peerLight(bool online);

// The number of unread messages of the unmuted conversations: the window's title, the tray icon
// and the launcher show it. A negative count from the phone counts as none.
[[nodiscard]] qint64 unreadCount(const QList<ConversationPtr>& conversations);

// The window's title: "Vexora", with the unread count in front, "(3) Vexora", while there are any.
[[nodiscard]] QString windowTitle(const QList<ConversationPtr>& conversations);

// The count drawn on the tray icon: nothing for none, up to "99", then "99+".
[[nodiscard]] QString trayBadgeText(qint64 unread);

// The master page's menu: nothing until the version is known, then it, "Settings" and "Logout".
[[nodiscard]] QStringList menuItems(const QString& appVersion);

// What a search text asks for: nothing (the full list) when it is blank, otherwise the
// text as typed, spaces included.
[[nodiscard]] std::optional<QString> searchQuery(const QString& text);

// The downloads page address as opened: "https://" in front unless it names a scheme.
[[nodiscard]] QString downloadsPageAddress(const QString& configured);

// The line under the QR code: "1.0.0 (v38)", empty while the version is unknown.
[[nodiscard]] QString versionLine(const QString& appVersion, const QString& buildNumber);

// The text the QR code carries: the server's text and a fixed suffix that the phone's scanner
// reads (a fixed text of the pairing: the phone checks it).
[[nodiscard]] QString qrPayload(const QString& serverQr);

} // namespace display
} // namespace vexora
