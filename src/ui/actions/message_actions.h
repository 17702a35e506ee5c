#pragma once

#include "model/conversation.h"
#include "rules/message_menu.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vexora {

class MasterController;

// Carries out what the drop-down menu of a bubble offers, for one open conversation. Delete and
// retract wait for the confirmation; forward waits for the chosen conversations. Nothing is
// changed locally: the phone's report changes the conversation.
class MessageActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation page")
    Q_PROPERTY(QString confirmationText READ confirmationText NOTIFY confirmationRequested)
public:
    MessageActions(ConversationPtr conversation, MasterController& controller, QObject* parent = nullptr);

    // The menu entry `action` (a MessageAction) chosen on the message `globalId`.
    Q_INVOKABLE void choose(const QString& globalId, int action);
    // The answer of the delete or retract confirmation.
    Q_INVOKABLE void confirm(bool yes);
    // The forward dialog's choice, conversation uids in the order they were ticked.
    Q_INVOKABLE void forward(const QStringList& uids);

    [[nodiscard]] QString confirmationText() const { return confirmationQuestion(pendingAction_); }

signals:
    void confirmationRequested();
    void forwardRequested();
    // "Save as…": the save dialog opens for the downloaded file, offering the name.
    void saveAsRequested(const QString& cachedPath, const QString& suggestedName);

private:
    void retry(const MessagePtr& message);
    void showInfo(const MessagePtr& message);
    void forwardTo(Conversation& target, const Message& message);
    void saveAs(const Message& message);

    ConversationPtr conversation_;
    MasterController& controller_;
    // The message a dialog is open for, and what it will do.
    MessagePtr pending_;
    MessageAction pendingAction_ = MessageAction::Delete;
};

} // namespace vexora
