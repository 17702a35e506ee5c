/*
 * Keeps the state of one attachment tile: it reads the message at row_ from a MessageRows model,
 * finds the shared DownloadRegisterEntry for that descriptor, and decides view_ again through
 * decideTile from a DownloadSnapshot whenever the model, the entry, a content check or the colour
 * scheme changes. Clicks, menu entries and open requests first call redraw, so they act on the
 * file as it is now rather than as last drawn. Opening goes through mayRunPrograms; a file that
 * may run programs sets confirmingOpen and waits for openAnyway or cancelOpen.
 */
#include "media/media_tile_controller.h"

#include "media/content_checks.h"
#include "media/open_safety.h"
#include "platform/show_in_folder.h"
#include "platform/thumbnail_image_provider.h"
#include "rules/attachment_saving.h"
#include "shell/color_schemes.h"
#include "shell/message_rows.h"
#include "transfer/download_register.h"

#include <QAbstractItemModel>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace vexora {

MediaTileController::MediaTileController(QObject* parent)
    : QObject(parent)
{
    // A content check result can turn visualContent from Unchecked into a verdict, so every tile
    // decides itself again when one arrives.
    connect(&ContentChecks::instance(), &ContentChecks::checked, this, &MediaTileController::redraw);
    // The tile's colours are decided with the rest of it.
    connect(&ColorSchemes::instance(), &ColorSchemes::changed, this, [this] {
        view_ = file_ ? decideTile(*file_, snapshot()) : TileView {};
        emit changed();
    });
}

MediaTileController::~MediaTileController() = default;

void MediaTileController::setMessages(QObject* messages)
{
    // The same model keeps its connections; nothing is emitted and the row is not read again.
    if (messages_ == messages) {
        return;
    }
    messages_ = messages;
    // Connections go to the new model before the row is read, so a change that follows this read
    // is not missed.
    watchModel(messages);
    emit sourceChanged();
    loadFromRow();
}

// A descriptor may change in place (a preview that arrives later, a new file for the same
// message), and rows above may come and go: the tile reads its row again after each.
void MediaTileController::watchModel(QObject* messages)
{
    // The previous model's connections are dropped first; a connection that was never set simply
    // fails to disconnect.
    for (QMetaObject::Connection& connection : modelChanges_) {
        disconnect(connection);
    }
    const auto* model = qobject_cast<QAbstractItemModel*>(messages);
    // A model that is not an item model gets no connections; the tile then follows it only through
    // explicit reload calls.
    if (!model) {
        return;
    }
    modelChanges_[0] = connect(
        model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first, const QModelIndex& last) {
            // Only a range covering row_ reloads: with dataChanged over rows 3..7, row_ 5 reloads
            // and row_ 8 does not. Structural changes below reload unconditionally, since row_ may
            // now hold another message.
            if (row_ >= first.row() && row_ <= last.row()) {
                loadFromRow();
            }
        });
    modelChanges_[1] = connect(model, &QAbstractItemModel::modelReset, this, &MediaTileController::reload);
    modelChanges_[2] = connect(model, &QAbstractItemModel::rowsInserted, this, &MediaTileController::reload);
    modelChanges_[3] = connect(model, &QAbstractItemModel::rowsRemoved, this, &MediaTileController::reload);
    modelChanges_[4] = connect(model, &QAbstractItemModel::rowsMoved, this, &MediaTileController::reload);
    modelChanges_[5] = connect(model, &QAbstractItemModel::layoutChanged, this, &MediaTileController::reload);
}

void MediaTileController::reload()
{
    loadFromRow();
}

void MediaTileController::setRow(int row)
{
    if (row_ == row) {
        return;
    }
    row_ = row;
    emit sourceChanged();
    loadFromRow();
}

void MediaTileController::loadFromRow()
{
    const MessageRows* rows = qobject_cast<MessageRows*>(messages_.data());
    // A model that is not a MessageRows, or no row yet, leaves the tile as it was.
    if (!rows || row_ < 0) {
        return;
    }
    const MessagePtr message = rows->messageAt(row_);
    // A row without a file message gives nullopt, so hasFile turns false and the view resets to an
    // empty TileView.
    std::optional<FileData> file = message && message->isFile ? message->fileData : std::nullopt;
    // The shortcut needs an entry too: a descriptor left without one, as an incomplete one is,
    // goes through setFileData again on every read.
    if (file == file_ && entry_) {
        return; // the same descriptor: the tile as it is
    }
    setFileData(file);
}

void MediaTileController::setFileData(const std::optional<FileData>& file)
{
    file_ = file;
    DownloadRegisterEntry* entry = nullptr;
    // An incomplete descriptor gets no entry: it could never download, and every such descriptor
    // would share the one entry of the empty checksum.
    if (file_ && file_->isAvailableForDownload()) {
        // The register hands out one entry per file, so tiles showing the same attachment share
        // one download and its progress.
        entry = DownloadRegister::instance().getFile(*file_);
    }
    thumbnailSource_ = file_ && file_->thumbnail ? ThumbnailImageProvider::publish(*file_->thumbnail) : QString();
    // The new entry is followed before it is touched below, so the started signal of a download
    // begun here already reaches redraw.
    follow(entry);
    if (entry_) {
        entry_->forgetMissingFile();
    }
    // The snapshot here is taken from the new entry, so the decision uses that file's current
    // download state.
    if (file_ && downloadsWhenShown(*file_, snapshot())) {
        entry_->startDownload();
    }
    redraw();
}

void MediaTileController::follow(DownloadRegisterEntry* entry)
{
    // Following the same entry again would connect every signal twice and redraw twice per event.
    if (entry_ == entry) {
        return;
    }
    if (entry_) {
        // Every connection from the old entry to this tile is cut, so its events no longer redraw
        // a tile that has moved to another file.
        disconnect(entry_, nullptr, this, nullptr);
    }
    entry_ = entry;
    if (!entry_) {
        return;
    }
    connect(entry_, &DownloadRegisterEntry::progressChanged, this, &MediaTileController::redraw);
    connect(entry_, &DownloadRegisterEntry::ready, this, &MediaTileController::redraw);
    connect(entry_, &DownloadRegisterEntry::error, this, &MediaTileController::redraw);
    connect(entry_, &DownloadRegisterEntry::started, this, &MediaTileController::redraw);
}

DownloadSnapshot MediaTileController::snapshot() const
{
    if (!entry_) {
        return {};
    }
    return { entry_->isReady, entry_->isDownloading, entry_->progress, entry_->filePath, visualContent(),
        entry_->notEnoughSpace };
}

VisualContent MediaTileController::visualContent() const
{
    const bool visualKind = file_ && (file_->fileType == PhotoKind || file_->fileType == VideoKind);
    // Files that are not photos or videos, or are not fully present, are never sent to
    // ContentChecks.
    if (!visualKind || !entry_->isReady || entry_->filePath.isEmpty()) {
        return VisualContent::Unchecked;
    }
    const std::optional<bool> matches = ContentChecks::instance().matches(entry_->filePath, file_->fileType);
    // No verdict yet: the tile stays Unchecked until ContentChecks::checked triggers another
    // redraw.
    if (!matches) {
        return VisualContent::Unchecked;
    }
    return *matches ? VisualContent::Matches : VisualContent::Mismatch;
}

void MediaTileController::redraw()
{
    if (entry_) {
        entry_->forgetMissingFile();
    }
    view_ = file_ ? decideTile(*file_, snapshot()) : TileView {};
    emit changed();
}

QString MediaTileController::accessibleText() const
{
    if (!file_) {
        return {};
    }
    return icons::labelFor(view_.kindIcon.icon) + u", "_qs + view_.nameText + u", "_qs + view_.detailText;
}

QString MediaTileController::imageSource() const
{
    // Empty unless the decided view shows the picture and an entry gives its path.
    return view_.showsImage && entry_ ? QUrl::fromLocalFile(entry_->filePath).toString() : QString();
}

void MediaTileController::activate()
{
    redraw(); // the file may have gone since the tile was drawn
    if (!entry_) {
        return;
    }
    // view_ was decided just above, so the action matches the file's present state; the redraw
    // after it shows the effect of the click.
    switch (view_.click) {
    case TileClick::StartDownload:
        entry_->startDownload();
        break;
    case TileClick::StopDownload:
        entry_->stopDownload();
        break;
    case TileClick::Open:
        // Only a photo whose view shows the picture goes to the viewer; any other openable file
        // takes the open path with its run check.
        if (file_->fileType == PhotoKind && view_.showsImage) {
            emit viewRequested();
        } else {
            requestOpen();
        }
        break;
    case TileClick::None:
        break;
    }
    redraw();
}

void MediaTileController::openWithDefaultApplication()
{
    redraw();
    // Only a view whose click is Open, that is a file present and ready, is opened.
    if (entry_ && view_.click == TileClick::Open) {
        requestOpen();
    }
}

void MediaTileController::requestOpen()
{
    // The descriptor's file name is checked alongside the cached path's name, so a runnable
    // extension in either one raises the warning.
    if (mayRunPrograms(entry_->filePath, file_->fileName)) {
        setConfirmingOpen(true);
    } else {
        open();
    }
}

QString MediaTileController::runRiskText() const
{
    return runRiskWarning();
}

void MediaTileController::openAnyway()
{
    // The dialog may report its closing before its acceptance: the answer counts either way.
    setConfirmingOpen(false);
    // The file may have gone while the warning was shown; it is opened only if the view still
    // offers Open.
    redraw();
    if (view_.click == TileClick::Open) {
        open();
    }
}

void MediaTileController::cancelOpen()
{
    setConfirmingOpen(false);
}

void MediaTileController::showInFolder()
{
    redraw();
    if (view_.ready && entry_) {
        vexora::showInFolder(entry_->filePath);
    }
}

QVariantList MediaTileController::menuEntries() const
{
    QVariantList entries;
    for (const TileMenuEntry& entry : tileMenu(view_.ready && entry_)) {
        entries.append(QVariantMap { { u"label"_qs, entry.label }, { u"value"_qs, static_cast<int>(entry.action) } });
    }
    return entries;
}

QString MediaTileController::uriList() const
{
    if (!view_.ready || !entry_) {
        return {};
    }
    // Lines end in CR LF, as the format asks and as Qt's own drags write them.
    return QString::fromLatin1(QUrl::fromLocalFile(entry_->filePath).toEncoded()) + u"\r\n"_qs;
}

void MediaTileController::chooseMenuEntry(int action)
{
    // A value matching neither case does nothing.
    switch (static_cast<TileMenuAction>(action)) {
    case TileMenuAction::ShowInFolder:
        showInFolder();
        break;
    case TileMenuAction::SaveAs:
        redraw(); // the file may have gone since the menu opened
        if (view_.ready && entry_) {
            emit saveAsRequested(entry_->filePath, suggestedSaveName(*file_));
        }
        break;
    }
}

void MediaTileController::open()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(entry_->filePath));
}

void MediaTileController::setConfirmingOpen(bool confirming)
{
    // The signal fires only on a real change, so repeated cancels or accepts do not re-notify the
    // view.
    if (confirmingOpen_ != confirming) {
        confirmingOpen_ = confirming;
        emit confirmingOpenChanged();
    }
}

} // namespace vexora
