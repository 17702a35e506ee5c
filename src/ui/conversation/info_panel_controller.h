#pragma once

#include "conversation/group_participant_list_model.h"
#include "model/conversation.h"
#include "shell/router.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// What the contact and group information panels show of one conversation. It keeps nothing of
// its own: every list event redraws it from the conversation, so the group's participants
// replace the spinner as soon as the phone's details arrive.
class InfoPanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString uid READ uid WRITE setUid NOTIFY changed)
    Q_PROPERTY(vexora::Router* router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY changed)
    Q_PROPERTY(QString profileUrl READ profileUrl NOTIFY changed)
    Q_PROPERTY(QString pinText READ pinText NOTIFY changed)
    Q_PROPERTY(QString serverLine READ serverLine NOTIFY changed)
    Q_PROPERTY(bool detailsLoaded READ detailsLoaded NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(vexora::GroupParticipantListModel* participants READ participants CONSTANT)
public:
    explicit InfoPanelController(QObject* parent = nullptr);

    [[nodiscard]] QString uid() const;
    void setUid(const QString& uid);
    [[nodiscard]] Router* router() const { return router_; }
    void setRouter(Router* router);

    [[nodiscard]] QString name() const;
    [[nodiscard]] bool isGroup() const;
    [[nodiscard]] QString profileUrl() const;
    // The contact's pin in decimal.
    [[nodiscard]] QString pinText() const;
    [[nodiscard]] QString serverLine() const;
    // False while the group's details have not arrived: the panel shows a spinner.
    [[nodiscard]] bool detailsLoaded() const;
    [[nodiscard]] QString countText() const;
    [[nodiscard]] GroupParticipantListModel* participants() const { return participants_; }

    // Opens the chat with a participant who is one of the user's contacts, as the contacts
    // page opens one; strangers, and pins that are not numbers, open nothing.
    Q_INVOKABLE void openParticipant(int row);

signals:
    void changed();
    void routerChanged();

private:
    void refresh();

    ConversationPtr conversation_;
    GroupParticipantListModel* participants_;
    QPointer<Router> router_;
};

} // namespace vexora
