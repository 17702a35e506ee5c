/*
 * Feeds the message info popup from one conversation. setUid binds the controller to a
 * conversation and listens to its message-info channel, and onMessageInfo picks up the message
 * that channel carries. Every property getter derives its value from that message on demand. The
 * held conversation and message are the only state, and changed makes QML reread all getters
 * together. A message is held only while a conversation is, so the getters may use conversation_
 * whenever message_ is set.
 */
#include "actions/message_info_popup_controller.h"

#include "rules/bubble_layout.h"
#include "rules/file_bubble.h"
#include "rules/message_info_rules.h"
#include "rules/message_row.h"
#include "rules/ticks.h"
#include "rules/time_texts.h"
#include "shell/color_schemes.h"
#include "util/log.h"

#include <QDebug>

namespace vexora {

MessageInfoPopupController::MessageInfoPopupController(QObject* parent)
    : QObject(parent)
{
    // Tick colours depend on the colour scheme, so a scheme change rereads every property.
    connect(&ColorSchemes::instance(), &ColorSchemes::changed, this, &MessageInfoPopupController::changed);
}

QString MessageInfoPopupController::uid() const
{
    return conversation_ ? conversation_->uid : QString();
}

void MessageInfoPopupController::setUid(const QString& uid)
{
    if (conversation_ && conversation_->uid == uid) {
        return;
    }
    // Dropping the old conversation's connections keeps its later messages from reaching this
    // panel.
    if (conversation_) {
        disconnect(conversation_.get(), nullptr, this, nullptr);
    }
    // Leaving a conversation closes its panel.
    conversation_ = Conversation::findByUID(uid);
    // The message is cleared before rebinding, so the panel never shows one from the previous
    // conversation; a message returns only when the new conversation's channel carries one.
    message_ = nullptr;
    if (conversation_) {
        connect(
            conversation_.get(), &Conversation::messageInfoStream, this, &MessageInfoPopupController::onMessageInfo);
        connect(conversation_.get(), &Conversation::stream, this, &MessageInfoPopupController::changed);
    }
    emit uidChanged();
    emit changed();
}

void MessageInfoPopupController::onMessageInfo(const MessagePtr& message)
{
    if (message) {
        // The slot is connected only while conversation_ is set, so it is non-null here. The
        // message is looked up in that conversation by global ID, and the instance found there is
        // kept rather than the one the channel carried.
        const MessagePtr held = conversation_->findMessageByGlobalID(message->globalID());
        if (!held) {
            qCInfo(lcUi).noquote() << u"Message info for a message of another conversation ignored"_qs;
            return;
        }
        message_ = held;
    } else {
        message_ = nullptr;
    }
    emit changed();
}

void MessageInfoPopupController::close()
{
    if (conversation_) {
        // message_ is not touched here; it changes only when onMessageInfo receives what the
        // conversation's channel carries next.
        conversation_->showMessageInfo(nullptr);
    }
}

QString MessageInfoPopupController::text() const
{
    return message_ ? getTextMessage(*message_) : QString();
}

QString MessageInfoPopupController::linkedText() const
{
    return message_ ? bubbleLinkedText(*message_) : QString();
}

bool MessageInfoPopupController::showsTile() const
{
    return message_ && fileBubbleParts(*message_).showsTile;
}

bool MessageInfoPopupController::showsText() const
{
    // A file whose parts allow text still hides the text block when its linked text comes out
    // empty.
    return message_ && fileBubbleParts(*message_).showsText && !linkedText().isEmpty();
}

QString MessageInfoPopupController::timeText() const
{
    return message_ ? bubbleTimeText(message_->creationTime) : QString();
}

QString MessageInfoPopupController::tickGlyph() const
{
    if (!message_) {
        return {};
    }
    const MessageMark mark = summaryMark(*message_);
    return mark == MessageMark::None ? QString() : icons::glyphFor(markIcon(mark));
}

QColor MessageInfoPopupController::tickColor() const
{
    // With no message the colour is that of MessageMark::None, which markColor returns as gray.
    return markColor(message_ ? summaryMark(*message_) : MessageMark::None);
}

InfoCard MessageInfoPopupController::card() const
{
    // Without a message the card falls back to Single, the same card one-to-one conversations
    // show.
    return message_ ? infoCard(conversation_->isGroup, *message_) : InfoCard::Single;
}

QString MessageInfoPopupController::readText() const
{
    return message_ ? infoTimeText(message_->readTime) : QString();
}

QString MessageInfoPopupController::deliveredText() const
{
    return message_ ? infoTimeText(message_->deliveredOrReceivedTime) : QString();
}

QVariantList MessageInfoPopupController::recipients() const
{
    QVariantList rows;
    if (!message_) {
        return rows;
    }
    for (const RecipientRow& row : recipientRows(*message_)) {
        rows.append(QVariantMap { { u"name"_qs, row.name }, { u"profileUrl"_qs, row.profileUrl },
            { u"readText"_qs, row.readText }, { u"deliveredText"_qs, row.deliveredText } });
    }
    return rows;
}

QString MessageInfoPopupController::readGlyph()
{
    return icons::glyphFor(markIcon(MessageMark::Read));
}

QColor MessageInfoPopupController::readColor()
{
    return markColor(MessageMark::Read);
}

QString MessageInfoPopupController::deliveredGlyph()
{
    return icons::glyphFor(markIcon(MessageMark::Delivered));
}

QColor MessageInfoPopupController::deliveredColor()
{
    return markColor(MessageMark::Delivered);
}

} // namespace vexora
