/*
 * Pure rules for what the window frame shows, each computed only from its arguments. The unread
 * total over the conversations feeds the window title, and the tray badge text is built from such
 * a total. The other functions shape the menu, the search query, the downloads address, the
 * version line and the QR payload from plain strings.
 */
#include "rules/window.h"

#include "model/conversation.h"
#include "rules/icons.h"
#include "rules/palette.h"

namespace vexora::display {

namespace {

// Follows the server's text in the QR code; the phone expects exactly this.
constexpr QLatin1String qrSuffix(":195-140");

} // namespace

PeerLight peerLight(bool online)
{
    if (online) {
        return { icons::PhoneConnected, 24, 16, currentPalette().online };
    }
    return { icons::PhoneNotConnected, 28, 20, currentPalette().offline };
}

qint64 unreadCount(const QList<ConversationPtr>& conversations)
{
    qint64 unread = 0;
    for (const ConversationPtr& conversation : conversations) {
        // Muted chats are skipped, and a count of zero or below adds nothing, so a negative count
        // from the phone cannot lower the total.
        if (!conversation->isMute && conversation->unreadCount > 0) {
            unread += conversation->unreadCount;
        }
    }
    return unread;
}

QString windowTitle(const QList<ConversationPtr>& conversations)
{
    const qint64 unread = unreadCount(conversations);
    return unread > 0 ? u"(%1) Vexora"_qs.arg(unread) : u"Vexora"_qs;
}

QString trayBadgeText(qint64 unread)
{
    constexpr qint64 mostShown = 99;
    // For example 42 gives "42", 100 gives "99+", and 0 or below gives an empty text.
    if (unread <= 0) {
        return {};
    }
    return unread > mostShown ? u"%1+"_qs.arg(mostShown) : QString::number(unread);
}

QStringList menuItems(const QString& appVersion)
{
    if (appVersion.isEmpty()) {
        return {};
    }
    return { appVersion, u"Settings"_qs, u"Logout"_qs };
}

std::optional<QString> searchQuery(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

QString downloadsPageAddress(const QString& configured)
{
    if (configured.contains(u"https") || configured.contains(u"http")) {
        return configured;
    }
    return u"https://"_qs + configured;
}

QString versionLine(const QString& appVersion, const QString& buildNumber)
{
    if (appVersion.isEmpty()) {
        return {};
    }
    // Version "1.0.0" and build "38" give "1.0.0 (v38)"; the build number is used as given.
    return appVersion + u" (v"_qs + buildNumber + u")"_qs;
}

QString qrPayload(const QString& serverQr)
{
    return serverQr + qrSuffix;
}

} // namespace vexora::display
