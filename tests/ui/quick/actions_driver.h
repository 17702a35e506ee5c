#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace vexora::test {

class TestDriver;

// The phone's side of the message actions for the screens' tests, on the session of TestDriver.
class ActionsDriver final : public QObject {
    Q_OBJECT
public:
    explicit ActionsDriver(TestDriver& driver);

    // An own message the phone has confirmed (status 10, with the phone's id); returns its globalID.
    Q_INVOKABLE QString addSentMessage(const QString& uid, const QString& text, double creationTime = 0);
    // An own message whose delivery was given up.
    Q_INVOKABLE QString addFailedMessage(const QString& uid, const QString& text);
    // The phone's answer to the recipient request: maps of name, timeRead and timeDelivered.
    Q_INVOKABLE void answerRecipients(const QString& uid, const QString& globalID, const QVariantList& recipients);
    // Every action the desktop sent: maps of conversationID, messageUuid and action.
    Q_INVOKABLE [[nodiscard]] QVariantList sentActions() const;
    // The conversation uids that new messages went to, in sending order.
    Q_INVOKABLE [[nodiscard]] QStringList sentMessageTargets() const;
    Q_INVOKABLE [[nodiscard]] QString uuidOf(const QString& uid, const QString& globalID) const;
    Q_INVOKABLE void showMessageInfo(const QString& uid, const QString& globalID);
    Q_INVOKABLE [[nodiscard]] bool isPending(const QString& uid, const QString& globalID) const;
    // The texts of the new messages sent to the conversation `target` (as sentMessageTargets
    // names it), in sending order.
    Q_INVOKABLE [[nodiscard]] QStringList sentTextsTo(const QString& target) const;
    // A message from the phone arriving in the open conversation, as the session reports it.
    Q_INVOKABLE void arrive(const QString& uid, const QString& text);
    // The text on the (process's own, offscreen) clipboard, and a way to empty it between tests.
    Q_INVOKABLE [[nodiscard]] QString clipboardText() const;
    Q_INVOKABLE void clearClipboard();

private:
    TestDriver& driver_;
};

} // namespace vexora::test
