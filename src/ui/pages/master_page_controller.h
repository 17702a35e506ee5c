/*
 * Declares the QML-facing controller of the master page. The peer-status light's icon, diameter,
 * icon size and color are all derived from the one `peerOnline_` flag and share its signal. The
 * menu labels are fixed at construction. The router and the conversation list are assigned from
 * QML and held weakly. `QQmlParserStatus` lets the controller act once QML has finished setting
 * them.
 */
#pragma once

#include "models/conversation_list_model.h"
#include "rules/window.h"
#include "shell/router.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The master page's bar, menu and banner: the peer-status light, the menu items and their
// actions (logout), the update banner, and opening the contacts page.
class MasterPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool peerOnline READ peerOnline NOTIFY peerOnlineChanged)
    Q_PROPERTY(int peerLightIcon READ peerLightIcon NOTIFY peerOnlineChanged)
    Q_PROPERTY(qreal peerLightDiameter READ peerLightDiameter NOTIFY peerOnlineChanged)
    Q_PROPERTY(qreal peerLightIconSize READ peerLightIconSize NOTIFY peerOnlineChanged)
    Q_PROPERTY(QColor peerLightColor READ peerLightColor NOTIFY peerOnlineChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable CONSTANT)
    Q_PROPERTY(QStringList menuItems READ menuItems CONSTANT)
    Q_PROPERTY(vexora::Router* router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(vexora::ConversationListModel* conversations READ conversations WRITE setConversations NOTIFY
            conversationsChanged)
public:
    explicit MasterPageController(QObject* parent = nullptr);

    [[nodiscard]] bool peerOnline() const { return peerOnline_; }
    // The light's look is recomputed from `display::peerLight` on every read rather than stored.
    [[nodiscard]] int peerLightIcon() const { return display::peerLight(peerOnline_).icon; }
    [[nodiscard]] qreal peerLightDiameter() const { return display::peerLight(peerOnline_).diameter; }
    [[nodiscard]] qreal peerLightIconSize() const { return display::peerLight(peerOnline_).iconSize; }
    [[nodiscard]] QColor peerLightColor() const { return display::peerLight(peerOnline_).color; }
    [[nodiscard]] bool updateAvailable() const;
    [[nodiscard]] QStringList menuItems() const { return menuItems_; }
    [[nodiscard]] Router* router() const { return router_; }
    void setRouter(Router* router);
    [[nodiscard]] ConversationListModel* conversations() const { return conversations_; }
    void setConversations(ConversationListModel* conversations);

    // Nothing needs doing before QML sets the properties; all the work waits for
    // `componentComplete`.
    void classBegin() override { }
    void componentComplete() override;

    Q_INVOKABLE void checkPeerConnectionStatus();
    Q_INVOKABLE void choiceAction(const QString& label);
    Q_INVOKABLE void openContactPage();
    Q_INVOKABLE void openDownloads();
    // This is not invokable from QML; it is reached through `choiceAction` with "Logout".
    void logout();

signals:
    void peerOnlineChanged();
    void routerChanged();
    void conversationsChanged();

private:
    // The light shows online until the first status value arrives.
    bool peerOnline_ = true;
    QStringList menuItems_;
    // A QPointer becomes null when the router is destroyed, so every use checks it first.
    QPointer<Router> router_;
    QPointer<ConversationListModel> conversations_;
};

} // namespace vexora
