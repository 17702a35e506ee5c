#pragma once

#include <QByteArray>
#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>

#include "util/heap_optional.h"
#include "util/packed_strings.h"

#include <memory>
#include <optional>
#include <stdexcept>

class RichMessage;
class FileData;

namespace vexora {

// The attachment of a file message: where the sealed file lies and what unseals and checks it.
struct FileData {
    std::optional<QByteArray> thumbnail;
    qint64 fileTotalSize = 0;
    std::optional<QByteArray> fileEncryptionKey;
    std::optional<QByteArray> fileChecksum;
    QString mediaUrl;
    std::optional<QByteArray> fileNonce;
    std::optional<QString> caption;
    QString fileName;
    int fileType = 0;

    static FileData from_proto(const ::FileData& proto);
    static FileData from_values(const QString& mediaUrl, const QString& fileName, qint64 fileTotalSize, int fileType,
        const QByteArray& fileChecksum, const QByteArray& fileEncryptionKey, const QByteArray& fileNonce,
        const std::optional<QString>& caption, const std::optional<QByteArray>& thumbnail);
    // Throws IncompleteFileDataError when the key, checksum or nonce is missing (name and address
    // always hold at least the empty text).
    [[nodiscard]] ::FileData to_proto() const;
    [[nodiscard]] bool isAvailableForDownload() const;
    friend bool operator==(const FileData&, const FileData&) = default;
};

class IncompleteFileDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One member's delivery and read times for a group message.
struct MessageRecipient {
    QString name;
    qint64 timeRead = 0;
    qint64 timeDelivered = 0;
    QString profileUrl;
};

// The members' times of a group message, implicitly shared like a QList; as most messages hold
// none, an empty one costs a single pointer.
class MessageRecipients {
public:
    MessageRecipients() = default;
    MessageRecipients(std::initializer_list<MessageRecipient> recipients)
        : MessageRecipients(QList<MessageRecipient>(recipients))
    {
    }
    MessageRecipients(QList<MessageRecipient> recipients)
    {
        if (!recipients.isEmpty()) {
            d_ = new Shared;
            d_->list = std::move(recipients);
        }
    }

    [[nodiscard]] bool isEmpty() const { return size() == 0; }
    [[nodiscard]] qsizetype size() const { return list().size(); }
    [[nodiscard]] const MessageRecipient& at(qsizetype i) const { return list().at(i); }
    [[nodiscard]] const MessageRecipient& operator[](qsizetype i) const { return at(i); }
    [[nodiscard]] QList<MessageRecipient>::const_iterator begin() const { return list().cbegin(); }
    [[nodiscard]] QList<MessageRecipient>::const_iterator end() const { return list().cend(); }
    void append(const MessageRecipient& recipient)
    {
        if (!d_) {
            d_ = new Shared;
        }
        d_->list.append(recipient);
    }

private:
    struct Shared : QSharedData {
        QList<MessageRecipient> list;
    };
    [[nodiscard]] const QList<MessageRecipient>& list() const
    {
        static const QList<MessageRecipient> none;
        return d_ ? d_->list : none;
    }
    QSharedDataPointer<Shared> d_;
};

class Message;
using MessagePtr = std::shared_ptr<Message>;

// One entry of a conversation: a chat message, a status line, or the local unread marker.
// Held by shared pointer: conversations, screens and deliveries refer to the same object.
class Message {
    // Only the factories below make a message without a fresh globalID.
    struct NoGlobalID { };

public:
    enum Type : int { DesktopType = -1, PhoneDefaultType = 0, UnreadMarkerType = 500, WithdrawnType = -14 };
    enum Status : int { RemovedStatus = -2 };

    // A message written on the desktop; gets a fresh globalID.
    Message(QString text, qint64 creationTime);
    // Public for make_shared (one allocation with its count); only Message can name the argument.
    explicit Message(NoGlobalID);

    static MessagePtr create(QString text, qint64 creationTime);
    static MessagePtr fromRichProto(const ::RichMessage& proto);
    // A local status line (the unread marker) whose globalID and uuid are the conversation's uid.
    static MessagePtr createStatusMessage(const QString& uid, const QString& text, qint64 nowMs);

    void generateGlobalID();
    // Takes over another message's state, keeping this object (how an echo settles a message).
    void copy(const Message& other);

    // The texts are held as UTF-8, the ids and the sender's name in one block: a session holds
    // messages by the hundred thousand, and these are most of their bytes.
    [[nodiscard]] QString text() const { return readUtf8(text_); }
    [[nodiscard]] const QByteArray& textUtf8() const { return text_; }
    void setText(QStringView text) { text_ = compactUtf8(text); }
    [[nodiscard]] QString globalID() const { return identity_.text(GlobalIDField); }
    [[nodiscard]] QUtf8StringView globalIDUtf8() const { return identity_.view(GlobalIDField); }
    [[nodiscard]] bool hasGlobalID(QStringView id) const { return identity_.holds(GlobalIDField, id); }
    void setGlobalID(QStringView id) { identity_.set(GlobalIDField, id); }
    // The phone's id of the message; empty until the phone has seen it.
    [[nodiscard]] QString uuid() const { return identity_.text(UuidField); }
    [[nodiscard]] bool hasUuid() const { return !identity_.view(UuidField).isEmpty(); }
    void setUuid(QStringView uuid) { identity_.set(UuidField, uuid); }
    [[nodiscard]] QString senderName() const { return identity_.text(SenderNameField); }
    void setSenderName(QStringView name) { identity_.set(SenderNameField, name); }
    // The ids and the sender's name together, for telling a change at a glance.
    [[nodiscard]] const QByteArray& identityBytes() const { return identity_.bytes(); }

    // The members are ordered by size, so no padding lies between.
    qint64 creationTime = 0;
    qint64 readTime = 0;
    qint64 deliveredOrReceivedTime = 0;
    MessagePtr quotedMessage;
    HeapOptional<FileData> fileData; // most messages carry no file
    MessageRecipients messageRecipientList; // implicitly shared, as copy() wants
    int type = DesktopType;
    int status = 0;
    bool isReceived = false;
    bool isStatus = false;
    bool isGroupMessage = false;
    bool isPending = false;
    bool isFailed = false;
    bool isFile = false;
    // A delivery of this message is under way here (set and cleared by the sender); not the phone's.
    bool isBeingSent = false;

private:
    // The uuid last: most messages made here have none, and an empty last field takes no byte.
    enum IdentityField { GlobalIDField, SenderNameField, UuidField };

    void setIdentity(QUtf8StringView globalID, QUtf8StringView senderName, QUtf8StringView uuid)
    {
        identity_.assign({ globalID, senderName, uuid });
    }

    QByteArray text_;
    PackedStrings identity_;
};

} // namespace vexora
