/*
 * Converts messages and file descriptors between the protobuf wire types and the model's Message
 * and FileData, and creates messages made on the desktop. Strings from the wire are checked once:
 * valid UTF-8 without a byte order mark is kept byte for byte, and anything else is rebuilt
 * through QString and compactUtf8. Messages made here get a fresh global id and the sender name
 * "You". copy merges a newer version of a message into the one already held, keeping text and
 * recipients when the newer one has none.
 */
#include "model/message.h"

#include "proto/command.pb.h"
#include "util/ids.h"
#include "util/log.h"

namespace vexora {

namespace {

QString fromUtf8(const std::string& text)
{
    // The size is passed explicitly, so embedded zero bytes are kept instead of ending the string.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray fromBytes(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toBytes(const QByteArray& bytes)
{
    // Same as above: the length comes from the array, so zero bytes survive.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string toUtf8(const QString& text)
{
    return text.toStdString();
}

// Bytes from the wire are held as the screens read them (QString::fromUtf8): bytes that are not
// UTF-8 become the replacement character, and a leading byte order mark is dropped. Most bytes
// need neither and are taken as they are.
bool readsAsItIs(QByteArrayView bytes)
{
    return bytes.isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF");
}

// Borrowed, not copied, while `text` lives, when it reads as it is.
QByteArray validUtf8(const std::string& text)
{
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    return readsAsItIs(bytes) ? QByteArray::fromRawData(bytes.data(), bytes.size())
                              : compactUtf8(QString::fromUtf8(bytes));
}

// The same, in a block of its own.
QByteArray ownedUtf8(const std::string& text)
{
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    return readsAsItIs(bytes) ? bytes.toByteArray() : compactUtf8(QString::fromUtf8(bytes));
}

// The sender name given to every message created on this desktop.
const QUtf8StringView ownSenderName = "You";

} // namespace

FileData FileData::from_proto(const ::FileData& proto)
{
    FileData data;
    // The thumbnail is always set, even when the wire holds no bytes.
    data.thumbnail = fromBytes(proto.thumbnail());
    // Unsigned on the wire, signed in the model.
    data.fileTotalSize = static_cast<qint64>(proto.filetotalsize());
    // The key, checksum and nonce are set only when present on the wire, so isAvailableForDownload
    // sees missing ones as absent.
    if (proto.has_fileencryptionkey()) {
        data.fileEncryptionKey = fromBytes(proto.fileencryptionkey());
    }
    if (proto.has_filechecksum()) {
        data.fileChecksum = fromBytes(proto.filechecksum());
    }
    data.mediaUrl = fromUtf8(proto.mediaurl());
    if (proto.has_filenonce()) {
        data.fileNonce = fromBytes(proto.filenonce());
    }
    data.caption = fromUtf8(proto.caption());
    data.fileName = fromUtf8(proto.filename());
    data.fileType = static_cast<int>(proto.filetype());
    return data;
}

FileData FileData::from_values(const QString& mediaUrl, const QString& fileName, qint64 fileTotalSize, int fileType,
    const QByteArray& fileChecksum, const QByteArray& fileEncryptionKey, const QByteArray& fileNonce,
    const std::optional<QString>& caption, const std::optional<QByteArray>& thumbnail)
{
    FileData data;
    data.mediaUrl = mediaUrl;
    data.fileName = fileName;
    data.fileTotalSize = fileTotalSize;
    data.fileType = fileType;
    data.fileChecksum = fileChecksum;
    data.fileEncryptionKey = fileEncryptionKey;
    data.fileNonce = fileNonce;
    data.caption = caption;
    data.thumbnail = thumbnail;
    return data;
}

::FileData FileData::to_proto() const
{
    // A descriptor without its key, checksum and nonce cannot be sent; the caller gets
    // IncompleteFileDataError instead of a partial proto.
    if (!fileEncryptionKey || !fileChecksum || !fileNonce) {
        throw IncompleteFileDataError("File data lacks its key, checksum or nonce");
    }
    ::FileData proto;
    if (thumbnail) {
        proto.set_thumbnail(toBytes(*thumbnail));
    }
    proto.set_filetotalsize(static_cast<quint64>(fileTotalSize));
    proto.set_fileencryptionkey(toBytes(*fileEncryptionKey));
    proto.set_filechecksum(toBytes(*fileChecksum));
    proto.set_filenonce(toBytes(*fileNonce));
    proto.set_filetype(static_cast<quint32>(fileType));
    // A descriptor taken from the phone holds "" where it had no caption; that goes back as none.
    if (caption && !caption->isEmpty()) {
        proto.set_caption(toUtf8(*caption));
    }
    proto.set_filename(toUtf8(fileName));
    proto.set_mediaurl(toUtf8(mediaUrl));
    return proto;
}

bool FileData::isAvailableForDownload() const
{
    // Downloading needs a URL plus all three crypto fields; any one missing returns false.
    return !mediaUrl.isEmpty() && fileEncryptionKey && fileChecksum && fileNonce;
}

Message::Message(QString text, qint64 creationTime_)
    : creationTime(creationTime_)
    , text_(compactUtf8(text))
{
    // Each locally created message gets a fresh random global id, the sender name "You" and an
    // empty uuid.
    const QByteArray globalID = newUuidHex().toUtf8();
    setIdentity(globalID, ownSenderName, {});
}

Message::Message(NoGlobalID)
{
    // Leaves the global id empty for callers that fill in the identity themselves, such as
    // fromRichProto and createStatusMessage.
    setIdentity({}, ownSenderName, {});
}

MessagePtr Message::create(QString text, qint64 creationTime)
{
    return std::make_shared<Message>(std::move(text), creationTime);
}

MessagePtr Message::fromRichProto(const ::RichMessage& proto)
{
    auto message = std::make_shared<Message>(NoGlobalID {});
    // The text gets its own block, because the message outlives the proto it came from.
    message->text_ = ownedUtf8(proto.text());
    message->creationTime = static_cast<qint64>(proto.creationtime());
    message->isReceived = proto.isreceived();
    message->setIdentity(validUtf8(proto.globalid()), validUtf8(proto.sendername()), validUtf8(proto.uuid()));
    message->status = proto.status();
    message->isGroupMessage = proto.isgroupmessage();
    message->type = proto.type();
    message->readTime = static_cast<qint64>(proto.readtime());
    message->isStatus = proto.isstatus();
    message->deliveredOrReceivedTime = static_cast<qint64>(proto.deliveredorreceivedtime());
    if (proto.has_quotedmessage()) {
        // A quoted message is converted the same way, recursively.
        message->quotedMessage = fromRichProto(proto.quotedmessage());
    }
    // With no recipients on the wire, the list stays as the default.
    if (proto.grouprecipient_size() > 0) {
        QList<MessageRecipient> recipients;
        recipients.reserve(proto.grouprecipient_size());
        for (const auto& recipient : proto.grouprecipient()) {
            recipients.append(MessageRecipient { fromUtf8(recipient.name()), static_cast<qint64>(recipient.timeread()),
                static_cast<qint64>(recipient.timedelivered()), fromUtf8(recipient.profileurl()) });
        }
        message->messageRecipientList = std::move(recipients);
        qCInfo(lcModel).noquote() << QStringLiteral("messageRecipientList %1").arg(proto.grouprecipient_size());
    }
    message->isFile = proto.isfile();
    if (message->isFile) {
        // File data is read only for file messages; for others it keeps its default.
        message->fileData = FileData::from_proto(proto.filedata());
    }
    return message;
}

MessagePtr Message::createStatusMessage(const QString& uid, const QString& text, qint64 nowMs)
{
    auto message = std::make_shared<Message>(NoGlobalID {});
    // Markers carry the given uid as both global id and uuid, so clearUnread can find one by
    // hasGlobalID.
    message->type = UnreadMarkerType;
    message->setGlobalID(uid);
    message->setUuid(uid);
    message->setText(text);
    message->isReceived = false;
    message->isStatus = true;
    // The marker's time is the caller's current time, not a time taken from the phone.
    message->creationTime = nowMs;
    return message;
}

void Message::generateGlobalID()
{
    setGlobalID(newUuidHex());
}

void Message::copy(const Message& other)
{
    creationTime = other.creationTime;
    isReceived = other.isReceived;
    // Identity, including the global id, is replaced as a whole.
    identity_ = other.identity_;
    status = other.status;
    isGroupMessage = other.isGroupMessage;
    type = other.type;
    readTime = other.readTime;
    isPending = other.isPending;
    isFailed = other.isFailed;
    deliveredOrReceivedTime = other.deliveredOrReceivedTime;
    quotedMessage = other.quotedMessage;
    isFile = other.isFile;
    fileData = other.fileData;
    isStatus = other.isStatus;
    // An update with empty text or no recipients keeps the values already held, so a partial
    // update from the phone does not erase them.
    if (!other.text_.isEmpty()) {
        text_ = other.text_;
    }
    if (!other.messageRecipientList.isEmpty()) {
        messageRecipientList = other.messageRecipientList;
    }
}

} // namespace vexora
