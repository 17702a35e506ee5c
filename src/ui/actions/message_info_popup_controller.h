#pragma once

#include "model/conversation.h"
#include "rules/message_info_rules.h"
#include "shell/message_rows.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The message info panel of one open conversation: shown while the conversation's message-info
// channel last carried one of its messages. Redrawn at every change of the conversation, so the
// recipients of a group message replace the spinner as soon as the phone's answer arrives. Its
// one row (row 0) is the message, for the attachment's tile.
class MessageInfoPopupController : public QObject, public MessageRows {
    Q_OBJECT
    Q_INTERFACES(vexora::MessageRows)
    QML_ELEMENT
    Q_PROPERTY(QString uid READ uid WRITE setUid NOTIFY uidChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString linkedText READ linkedText NOTIFY changed)
    Q_PROPERTY(bool showsTile READ showsTile NOTIFY changed)
    Q_PROPERTY(bool showsText READ showsText NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString tickGlyph READ tickGlyph NOTIFY changed)
    Q_PROPERTY(QColor tickColor READ tickColor NOTIFY changed)
    Q_PROPERTY(bool singleCardShown READ singleCardShown NOTIFY changed)
    Q_PROPERTY(bool spinnerShown READ spinnerShown NOTIFY changed)
    Q_PROPERTY(bool recipientsShown READ recipientsShown NOTIFY changed)
    Q_PROPERTY(QString readText READ readText NOTIFY changed)
    Q_PROPERTY(QString deliveredText READ deliveredText NOTIFY changed)
    Q_PROPERTY(QVariantList recipients READ recipients NOTIFY changed)
    Q_PROPERTY(QString readGlyph READ readGlyph CONSTANT)
    Q_PROPERTY(QColor readColor READ readColor NOTIFY changed)
    Q_PROPERTY(QString deliveredGlyph READ deliveredGlyph CONSTANT)
    Q_PROPERTY(QColor deliveredColor READ deliveredColor NOTIFY changed)
public:
    explicit MessageInfoPopupController(QObject* parent = nullptr);

    [[nodiscard]] QString uid() const;
    void setUid(const QString& uid);

    [[nodiscard]] bool shown() const { return message_ != nullptr; }
    [[nodiscard]] QString text() const;
    // The message as its sent bubble draws it: the text with its links and line breaks, and for
    // a file its tile and caption.
    [[nodiscard]] QString linkedText() const;
    [[nodiscard]] bool showsTile() const;
    [[nodiscard]] bool showsText() const;
    [[nodiscard]] MessagePtr messageAt(int row) const override { return row == 0 ? message_ : nullptr; }
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QString tickGlyph() const;
    [[nodiscard]] QColor tickColor() const;
    [[nodiscard]] InfoCard card() const;
    [[nodiscard]] bool singleCardShown() const { return card() == InfoCard::Single; }
    [[nodiscard]] bool spinnerShown() const { return card() == InfoCard::RecipientsLoading; }
    [[nodiscard]] bool recipientsShown() const { return card() == InfoCard::Recipients; }
    [[nodiscard]] QString readText() const;
    [[nodiscard]] QString deliveredText() const;
    // Maps of name, profileUrl, readText and deliveredText.
    [[nodiscard]] QVariantList recipients() const;
    [[nodiscard]] static QString readGlyph();
    [[nodiscard]] static QColor readColor();
    [[nodiscard]] static QString deliveredGlyph();
    [[nodiscard]] static QColor deliveredColor();

    // The close control: the channel then carries no message.
    Q_INVOKABLE void close();

signals:
    void uidChanged();
    void changed();

private:
    void onMessageInfo(const MessagePtr& message);

    ConversationPtr conversation_;
    MessagePtr message_;
};

} // namespace vexora
