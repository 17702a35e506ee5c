#include "actions_driver.h"

#include "test_driver.h"
#include "util/ids.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vexora::test {

ActionsDriver::ActionsDriver(TestDriver& driver)
    : driver_(driver)
{
}

QString ActionsDriver::addSentMessage(const QString& uid, const QString& text, double creationTime)
{
    const qint64 time = creationTime > 0 ? static_cast<qint64>(creationTime) : driver_.session().clock.nowMs();
    auto message = Message::create(text, time);
    message->setUuid(newUuidHex());
    message->status = 10;
    Conversation::findByUID(uid)->addOrUpdateMessage(message);
    return message->globalID();
}

QString ActionsDriver::addFailedMessage(const QString& uid, const QString& text)
{
    auto message = Message::create(text, driver_.session().clock.nowMs());
    message->isPending = true;
    message->isFailed = true;
    Conversation::findByUID(uid)->addOrUpdateMessage(message);
    return message->globalID();
}

void ActionsDriver::answerRecipients(const QString& uid, const QString& globalID, const QVariantList& recipients)
{
    const MessagePtr held = Conversation::findByUID(uid)->findMessageByGlobalID(globalID);
    ::NewMessage answer;
    answer.set_conversationid(uid.toStdString());
    answer.set_isgroupmessage(true);
    ::RichMessage* rich = answer.mutable_richmessage();
    rich->set_globalid(globalID.toStdString());
    rich->set_uuid(held->uuid().toStdString());
    rich->set_text(held->text().toStdString());
    rich->set_creationtime(static_cast<quint64>(held->creationTime));
    rich->set_status(held->status);
    rich->set_isgroupmessage(true);
    for (const QVariant& entry : recipients) {
        const QVariantMap fields = entry.toMap();
        ::GroupRecipient* recipient = rich->add_grouprecipient();
        recipient->set_name(fields.value(u"name"_qs).toString().toStdString());
        recipient->set_timeread(static_cast<quint64>(fields.value(u"timeRead"_qs).toLongLong()));
        recipient->set_timedelivered(static_cast<quint64>(fields.value(u"timeDelivered"_qs).toLongLong()));
    }
    driver_.session().receive(7, answer);
}

QVariantList ActionsDriver::sentActions() const
{
    QVariantList actions;
    for (const auto& sent : driver_.session().sent()) {
        if (sent.type != static_cast<quint8>(packet::Outgoing::ActionFromDesktop)) {
            continue;
        }
        const auto command = SessionFixture::parse<::ActionFromDesktop>(sent.command);
        actions.append(QVariantMap { { u"conversationID"_qs, QString::fromStdString(command.conversationid()) },
            { u"messageUuid"_qs, QString::fromStdString(command.messageuuid()) },
            { u"action"_qs, static_cast<int>(command.action()) } });
    }
    return actions;
}

QStringList ActionsDriver::sentMessageTargets() const
{
    QStringList targets;
    for (const auto& sent : driver_.session().sent()) {
        if (sent.type != static_cast<quint8>(packet::Outgoing::NewMessage)) {
            continue;
        }
        const auto command = SessionFixture::parse<::NewMessage>(sent.command);
        targets.append(command.has_group() ? QString::fromStdString(command.group().groupid())
                                           : QStringLiteral("%1").arg(command.contact().vxpin(), 10, 10, QChar(u'0')));
    }
    return targets;
}

QString ActionsDriver::uuidOf(const QString& uid, const QString& globalID) const
{
    return Conversation::findByUID(uid)->findMessageByGlobalID(globalID)->uuid();
}

void ActionsDriver::showMessageInfo(const QString& uid, const QString& globalID)
{
    // The channel of `uid` carrying whatever message is named, also one it does not hold.
    MessagePtr message;
    for (const ConversationPtr& conversation : Conversation::findConversation(QString())) {
        if (const MessagePtr found = conversation->findMessageByGlobalID(globalID)) {
            message = found;
        }
    }
    Conversation::findByUID(uid)->showMessageInfo(message);
}

bool ActionsDriver::isPending(const QString& uid, const QString& globalID) const
{
    return Conversation::findByUID(uid)->findMessageByGlobalID(globalID)->isPending;
}

QStringList ActionsDriver::sentTextsTo(const QString& target) const
{
    const QStringList targets = sentMessageTargets();
    QStringList texts;
    qsizetype at = 0;
    for (const auto& sent : driver_.session().sent()) {
        if (sent.type != static_cast<quint8>(packet::Outgoing::NewMessage)) {
            continue;
        }
        if (targets.at(at++) == target) {
            texts.append(
                QString::fromStdString(SessionFixture::parse<::NewMessage>(sent.command).richmessage().text()));
        }
    }
    return texts;
}

void ActionsDriver::arrive(const QString& uid, const QString& text)
{
    driver_.addReceivedMessage(uid, text);
    Conversation::findByUID(uid)->notifyConversationChanged();
}

QString ActionsDriver::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

void ActionsDriver::clearClipboard()
{
    QGuiApplication::clipboard()->clear();
}

} // namespace vexora::test
