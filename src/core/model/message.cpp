#include "model/message.h"

#include "proto/command.pb.h"
#include "util/ids.h"
#include "util/log.h"

namespace vexora {

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray fromBytes(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toBytes(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string toUtf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

FileData FileData::from_proto(const ::FileData& proto)
{
    FileData data;
    data.thumbnail = fromBytes(proto.thumbnail());
    data.fileTotalSize = static_cast<qint64>(proto.filetotalsize());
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
    return !mediaUrl.isEmpty() && fileEncryptionKey && fileChecksum && fileNonce;
}

Message::Message(QString text_, qint64 creationTime_)
    : creationTime(creationTime_)
    , text(std::move(text_))
{
    generateGlobalID();
}

Message::Message(NoGlobalID)
{
}

MessagePtr Message::create(QString text, qint64 creationTime)
{
    return std::make_shared<Message>(std::move(text), creationTime);
}

MessagePtr Message::fromRichProto(const ::RichMessage& proto)
{
    auto message = std::make_shared<Message>(NoGlobalID {});
    message->text = fromUtf8(proto.text());
    message->creationTime = static_cast<qint64>(proto.creationtime());
    message->isReceived = proto.isreceived();
    message->senderName = fromUtf8(proto.sendername());
    message->globalID = fromUtf8(proto.globalid());
    message->status = proto.status();
    message->isGroupMessage = proto.isgroupmessage();
    message->type = proto.type();
    message->uuid = fromUtf8(proto.uuid());
    message->readTime = static_cast<qint64>(proto.readtime());
    message->isStatus = proto.isstatus();
    message->deliveredOrReceivedTime = static_cast<qint64>(proto.deliveredorreceivedtime());
    if (proto.has_quotedmessage()) {
        message->quotedMessage = fromRichProto(proto.quotedmessage());
    }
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
        message->fileData = FileData::from_proto(proto.filedata());
    }
    return message;
}

MessagePtr Message::createStatusMessage(const QString& uid, const QString& text, qint64 nowMs)
{
    auto message = std::make_shared<Message>(NoGlobalID {});
    message->type = UnreadMarkerType;
    message->globalID = uid;
    message->uuid = uid;
    message->text = text;
    message->isReceived = false;
    message->isStatus = true;
    message->creationTime = nowMs;
    return message;
}

void Message::generateGlobalID()
{
    globalID = newUuidHex();
}

void Message::copy(const Message& other)
{
    creationTime = other.creationTime;
    isReceived = other.isReceived;
    senderName = other.senderName;
    globalID = other.globalID;
    status = other.status;
    isGroupMessage = other.isGroupMessage;
    type = other.type;
    uuid = other.uuid;
    readTime = other.readTime;
    isPending = other.isPending;
    isFailed = other.isFailed;
    deliveredOrReceivedTime = other.deliveredOrReceivedTime;
    quotedMessage = other.quotedMessage;
    isFile = other.isFile;
    fileData = other.fileData;
    isStatus = other.isStatus;
    if (!other.text.isEmpty()) {
        text = other.text;
    }
    if (!other.messageRecipientList.isEmpty()) {
        messageRecipientList = other.messageRecipientList;
    }
}

} // namespace vexora
