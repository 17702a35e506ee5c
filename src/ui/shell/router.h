#pragma once

#include "model/conversation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The routes above the home screen: the right pane (the empty notice or one conversation) and
// the contacts or settings page over the master column. The newest route is on top; the right pane shows
// the topmost pane route. Logout replaces the whole stack with a fresh QR screen.
class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int depth READ depth NOTIFY routesChanged)
    Q_PROPERTY(bool contactPageOpen READ contactPageOpen NOTIFY routesChanged)
    Q_PROPERTY(bool settingsPageOpen READ settingsPageOpen NOTIFY routesChanged)
    Q_PROPERTY(QString paneKind READ paneKind NOTIFY routesChanged)
    // The right pane shows a conversation (rather than the empty notice).
    Q_PROPERTY(bool conversationOpen READ conversationOpen NOTIFY routesChanged)
    Q_PROPERTY(QString paneUid READ paneUid NOTIFY routesChanged)
    Q_PROPERTY(QString paneTitle READ paneTitle NOTIFY routesChanged)
    Q_PROPERTY(int qrScreenGeneration READ qrScreenGeneration NOTIFY qrScreenGenerationChanged)
public:
    using QObject::QObject;

    [[nodiscard]] int depth() const { return static_cast<int>(routes_.size()); }
    [[nodiscard]] bool contactPageOpen() const;
    [[nodiscard]] bool settingsPageOpen() const;
    [[nodiscard]] QString paneKind() const;
    [[nodiscard]] bool conversationOpen() const { return paneKind() == u"conversation"; }
    [[nodiscard]] QString paneUid() const;
    [[nodiscard]] QString paneTitle() const;
    [[nodiscard]] int qrScreenGeneration() const { return qrScreenGeneration_; }

    // Named routes.
    Q_INVOKABLE void pushNamed(const QString& name);
    Q_INVOKABLE void showInitialPane();
    // Makes the conversation the open one, closes every route and shows it in the right pane.
    void openConversation(const ConversationPtr& conversation);
    Q_INVOKABLE void pop();
    Q_INVOKABLE void popToHome();
    // Closes everything and starts over with a new QR screen ("/QRScreenA").
    Q_INVOKABLE void replaceWithQrScreen();

signals:
    void routesChanged();
    void qrScreenGenerationChanged();
    // The open conversation changed; rows redraw their selection and badges.
    void currentConversationChanged();

private:
    void releaseHiddenConversation();
    struct Route {
        QString kind; // "/ContactPage", "/SettingsPage", "initial" or "conversation"
        QString uid;
        QString title;
    };
    [[nodiscard]] const Route* topPane() const;

    QList<Route> routes_;
    int qrScreenGeneration_ = 0;
};

} // namespace vexora
