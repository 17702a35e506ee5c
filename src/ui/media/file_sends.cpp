/*
 * Holds each sent file message until its thumbnail is made on the object's own pool, then hands it
 * to its conversation. send stores the entry under a fresh id and starts the thumbnail job; the
 * result comes back queued to finish, which takes the entry out by that id and sends it if the
 * conversation still exists.
 */
#include "media/file_sends.h"

#include "media/pick_file.h"
#include "model/conversation.h"
#include "transfer/transfer_paths.h"
#include "transfer/upload_register_entry.h"
#include "util/log.h"

namespace vexora {

FileSends::FileSends() = default;

FileSends::~FileSends()
{
    // Waits for any thumbnail job still running, since each job captures this.
    pool_.waitForDone();
}

std::unique_ptr<FileSends> FileSends::makeInert()
{
    qCInfo(lcUi, "FileSends used before it was installed");
    return std::make_unique<FileSends>();
}

void FileSends::send(std::unique_ptr<UploadRegisterEntry> entry, const QString& conversationUid, const QString& caption,
    int kind, const QString& path)
{
    // Ids start at 1 and only grow, so each job finds its own entry even when finish calls arrive
    // out of order.
    const quint64 id = ++nextId_;
    waiting_.push_back({ id, std::move(entry), conversationUid, caption });
    const TransferSession session = currentTransferSession(); // a logout meanwhile ends it
    pool_.start([this, id, kind, path, session] {
        auto thumbnail = thumbnailFor(kind, path, session);
        QMetaObject::invokeMethod(
            this, [this, id, thumbnail = std::move(thumbnail)] { finish(id, thumbnail); }, Qt::QueuedConnection);
    });
}

void FileSends::finish(quint64 id, const std::optional<QByteArray>& thumbnail)
{
    const auto found
        = std::find_if(waiting_.begin(), waiting_.end(), [id](const Waiting& waiting) { return waiting.id == id; });
    if (found == waiting_.end()) {
        return;
    }
    const Waiting done = std::move(*found);
    waiting_.erase(found);
    const ConversationPtr conversation = Conversation::findByUID(done.conversationUid);
    // Without the conversation the entry goes away with `done` and nothing is sent.
    if (!conversation) {
        qCInfo(lcUi).noquote() << u"File message not sent: its conversation has ended"_qs;
        return;
    }
    sendFileMessage(*conversation, *done.entry, done.caption, thumbnail);
    emit sent(done.conversationUid);
}

} // namespace vexora
