#pragma once

#include "util/installed.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <vector>

namespace vexora {

class UploadRegisterEntry;

// The file messages the user has sent that still wait for their preview, which is read and
// decoded off the UI thread before the message goes to its conversation. They belong to the
// process, not to the page they were sent from: switching chats, closing the pane or a reconnect
// meanwhile never drops a file the user sent. Only logout does, with the conversation itself.
class FileSends final : public QObject, public Installable<FileSends> {
    Q_OBJECT
public:
    FileSends();
    ~FileSends() override;
    FileSends(const FileSends&) = delete;
    FileSends& operator=(const FileSends&) = delete;

    // Takes over an uploaded entry: its file message, with `caption` as typed, goes to the
    // conversation `conversationUid` once the preview of the file at `path` (of `kind`) is made.
    void send(std::unique_ptr<UploadRegisterEntry> entry, const QString& conversationUid, const QString& caption,
        int kind, const QString& path);
    [[nodiscard]] int waiting() const { return static_cast<int>(waiting_.size()); }

signals:
    // The file message has been handed to the conversation.
    void sent(const QString& conversationUid);

private:
    friend class Installable<FileSends>;
    static std::unique_ptr<FileSends> makeInert();

    struct Waiting {
        quint64 id = 0;
        std::unique_ptr<UploadRegisterEntry> entry;
        QString conversationUid;
        QString caption;
    };

    void finish(quint64 id, const std::optional<QByteArray>& thumbnail);

    // Its own pool, not the global one: destroying it waits for the previews still being made,
    // which report back to this object.
    QThreadPool pool_;
    std::vector<Waiting> waiting_;
    quint64 nextId_ = 0;
};

} // namespace vexora
