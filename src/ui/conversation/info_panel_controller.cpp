/*
 * Feeds the contact and group information panels from one conversation found by uid. Every
 * property reads the conversation live. Each registry stream event or uid change calls refresh,
 * which reloads the participant model from the group details and emits changed, so all properties
 * are read again. With no details yet, the participant list and countText stay empty.
 */
#include "conversation/info_panel_controller.h"

#include "rules/info_panel_rules.h"
#include "util/log.h"

#include <QDebug>

namespace vexora {

InfoPanelController::InfoPanelController(QObject* parent)
    : QObject(parent)
    , participants_(new GroupParticipantListModel(this))
{
    // The stream fires on list events, and refreshing on it is how details that arrive later reach
    // the panel.
    connect(&Conversation::registry(), &ConversationRegistry::convStream, this, &InfoPanelController::refresh);
}

QString InfoPanelController::uid() const
{
    return conversation_ ? conversation_->uid : QString();
}

void InfoPanelController::setUid(const QString& uid)
{
    // Setting the current uid again does nothing, so neither the model nor the properties are
    // redrawn.
    if (conversation_ && conversation_->uid == uid) {
        return;
    }
    conversation_ = Conversation::findByUID(uid);
    refresh();
}

void InfoPanelController::setRouter(Router* router)
{
    // router_ is a QPointer, so a destroyed router reads as null and openParticipant then does
    // nothing.
    if (router_ != router) {
        router_ = router;
        emit routerChanged();
    }
}

QString InfoPanelController::name() const
{
    return conversation_ ? conversation_->name : QString();
}

bool InfoPanelController::isGroup() const
{
    return conversation_ && conversation_->isGroup;
}

QString InfoPanelController::profileUrl() const
{
    return conversation_ ? conversation_->profileUrl.value_or(QString()) : QString();
}

QString InfoPanelController::pinText() const
{
    return conversation_ && conversation_->vxPin ? QString::number(*conversation_->vxPin) : QString();
}

QString InfoPanelController::serverLine() const
{
    return conversation_ ? display::serverLine(conversation_->serverName, conversation_->orgName) : QString();
}

bool InfoPanelController::detailsLoaded() const
{
    return conversation_ && conversation_->groupDetail.has_value();
}

QString InfoPanelController::countText() const
{
    // detailsLoaded has already checked both the conversation and the optional before groupDetail
    // is dereferenced.
    return detailsLoaded() ? display::participantCountText(conversation_->groupDetail->groupParticipant.size())
                           : QString();
}

void InfoPanelController::openParticipant(int row)
{
    const GroupParticipant* chosen = participants_->participantAt(row);
    // Only an in-range row, a roster contact and a set router go further.
    if (!chosen || !chosen->inRoster || !router_) {
        return;
    }
    // A copy, so that the participant stays valid even if the model's list is replaced meanwhile.
    const GroupParticipant participant = *chosen;
    // The pin, or an empty string when there is none, must parse to a number; otherwise the click
    // is only logged.
    const auto pin = display::parseParticipantPin(participant.vxPin.value_or(QString()));
    if (!pin) {
        qCInfo(lcUi).noquote() << u"Cannot open a chat with a participant whose pin is not a number"_qs;
        return;
    }
    // The router replaces the group's screen, and this panel with it, once the click is over.
    router_->openConversation(Conversation::findOrCreateContactBy(*pin, participant.name, participant.profileUrl));
}

void InfoPanelController::refresh()
{
    // Without details the list is emptied; changed makes every property be read again at once.
    participants_->show(detailsLoaded() ? conversation_->groupDetail->groupParticipant : QList<GroupParticipant>());
    emit changed();
}

} // namespace vexora
