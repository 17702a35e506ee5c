/*
 * Gives the information panels one conversation's name, picture, pin, server line and group
 * participants, all read live from the conversation found by uid. A uid change or any registry
 * stream event runs refresh, which reloads the participant model from the group details and emits
 * changed for every property. Until the details come, detailsLoaded is false and the list and
 * count text are empty.
 */
#include "conversation/info_panel_model.h"

#include "conversation/info_panel_rules.h"

#include <QDebug>

namespace vexora {

InfoPanelModel::InfoPanelModel(QObject* parent)
    : QObject(parent)
    , participants_(new GroupParticipantListModel(this))
{
    // Group details arrive on the registry's stream, so each event reloads the participants.
    connect(&Conversation::registry(), &ConversationRegistry::convStream, this, &InfoPanelModel::refresh);
}

QString InfoPanelModel::uid() const
{
    return conversation_ ? conversation_->uid : QString();
}

void InfoPanelModel::setUid(const QString& uid)
{
    // The same uid again is a no-op, skipping the refresh.
    if (conversation_ && conversation_->uid == uid) {
        return;
    }
    conversation_ = Conversation::findByUID(uid);
    refresh();
}

void InfoPanelModel::setRouter(Router* router)
{
    // Because router_ is a QPointer, a router that is destroyed later reads as null.
    if (router_ != router) {
        router_ = router;
        emit routerChanged();
    }
}

QString InfoPanelModel::name() const
{
    return conversation_ ? conversation_->name : QString();
}

bool InfoPanelModel::isGroup() const
{
    return conversation_ && conversation_->isGroup;
}

QString InfoPanelModel::profileUrl() const
{
    return conversation_ ? conversation_->profileUrl.value_or(QString()) : QString();
}

QString InfoPanelModel::pinText() const
{
    return conversation_ && conversation_->vxPin ? QString::number(*conversation_->vxPin) : QString();
}

QString InfoPanelModel::serverLine() const
{
    return conversation_ ? display::serverLine(conversation_->serverName, conversation_->orgName) : QString();
}

bool InfoPanelModel::detailsLoaded() const
{
    return conversation_ && conversation_->groupDetail.has_value();
}

QString InfoPanelModel::countText() const
{
    // detailsLoaded guards both the conversation and the optional details before they are
    // dereferenced.
    return detailsLoaded() ? display::participantCountText(conversation_->groupDetail->groupParticipant.size())
                           : QString();
}

void InfoPanelModel::openParticipant(int row)
{
    const GroupParticipant* chosen = participants_->participantAt(row);
    // An out-of-range row, a participant outside the roster or a missing router opens nothing.
    if (!chosen || !chosen->inRoster || !router_) {
        return;
    }
    // Copied first, so the participant survives even if the model's list is replaced meanwhile.
    const GroupParticipant participant = *chosen;
    // With no pin, an empty string is parsed; text that does not parse to a number only logs.
    const auto pin = display::parseParticipantPin(participant.vxPin.value_or(QString()));
    if (!pin) {
        qInfo().noquote() << u"Cannot open a chat with a participant whose pin is not a number"_qs;
        return;
    }
    // The router replaces the group's screen, and this panel with it, once the click is over.
    router_->openConversation(Conversation::findOrCreateContactBy(*pin, participant.name, participant.profileUrl));
}

void InfoPanelModel::refresh()
{
    // Without details an empty list is shown; changed then makes every property be read again.
    participants_->show(detailsLoaded() ? conversation_->groupDetail->groupParticipant : QList<GroupParticipant>());
    emit changed();
}

} // namespace vexora
