/*
 * Drives the upload dialog for one file at a time. pick, dropFiles and paste all lead to open,
 * which makes a fresh UploadRegisterEntry, follows its signals and redraws. The entry's state and
 * failure_ feed decideUploadDialog, and its result view_ backs the progress and button properties.
 * primary and enterPressed ask enterAction whether to start sealing or to hand the entry to
 * FileSends. Once sealing finishes, the upload starts by itself. cancel, dismiss and
 * handOverForSending cut the entry's connections to this controller.
 */
#include "media/upload_dialog_controller.h"

#include "media/file_sends.h"
#include "media/pick_file.h"
#include "model/conversation.h"
#include "rules/file_kinds.h"
#include "shell/color_schemes.h"
#include "transfer/transfer_paths.h"
#include "transfer/upload_register_entry.h"
#include "util/ids.h"
#include "util/log.h"

#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace vexora {

UploadDialogController::UploadDialogController(QObject* parent)
    : QObject(parent)
{
    // The bars' colours are decided with the rest of the view.
    connect(&ColorSchemes::instance(), &ColorSchemes::changed, this, &UploadDialogController::redraw);
}

UploadDialogController::~UploadDialogController() = default;

QString UploadDialogController::title() const
{
    return pickerTitle(kind_);
}

bool UploadDialogController::isPhoto() const
{
    return kind_ == PhotoKind;
}

QString UploadDialogController::previewSource() const
{
    // Only photos get a preview, as a file URL string. Other kinds and an empty path give an empty
    // source.
    return isPhoto() && !path_.isEmpty() ? QUrl::fromLocalFile(path_).toString() : QString();
}

QString UploadDialogController::nameText() const
{
    return displayFileName(entry_ ? entry_->fileName : QString(), shownNameLength);
}

QString UploadDialogController::detailText() const
{
    const QString name = entry_ ? entry_->fileName : QString();
    // The size text, two spaces, then the extension upper-cased, such as "PDF" for "report.pdf".
    // Before any file is opened the name is empty.
    return fileSizeText(size_) + u"  "_qs + getFileExtension(name).toUpper();
}

QString UploadDialogController::kindGlyph() const
{
    return icons::glyphFor(iconFileIcon(getFileTypeFromFileName(entry_ ? entry_->fileName : QString())).icon);
}

QColor UploadDialogController::kindColor() const
{
    return iconFileIcon(getFileTypeFromFileName(entry_ ? entry_->fileName : QString())).color;
}

int UploadDialogController::captionLimit() const
{
    return vexora::captionLimit(kind_);
}

qint64 UploadDialogController::state() const
{
    // Before any file is opened the dialog reports Picked.
    return entry_ ? entry_->state : qint64 { UploadRegisterEntry::Picked };
}

void UploadDialogController::pick(const QUrl& file, int kind)
{
    // Non-local URLs and unpickable kinds are ignored silently, with no signal.
    if (!isPickableKind(kind) || !file.isLocalFile()) {
        return;
    }
    const QFileInfo info(file.toLocalFile());
    // A file that does not exist has size 0 and passes here. Readability is checked again in
    // primary before sealing starts.
    if (!isWithinUploadLimit(info.size())) {
        emit sizeRefused();
        return;
    }
    open(info.absoluteFilePath(), kind, info.size());
}

void UploadDialogController::dropFiles(const QList<QUrl>& files)
{
    QStringList paths;
    for (const QUrl& url : files) {
        // Non-local URLs keep their place as empty paths, so the count check still counts them and
        // a single one is refused as unreadable.
        paths.append(url.isLocalFile() ? url.toLocalFile() : QString());
    }
    if (const auto refusal = refusalOfOutsideFiles(paths)) {
        qCInfo(lcUi).noquote() << u"Drop refused: "_qs + *refusal;
        emit refused(*refusal);
        return;
    }
    // The kind comes from the file itself, not from any picker, and pick applies the size check.
    pick(QUrl::fromLocalFile(paths.first()), kindOfOutsideFile(paths.first()));
}

bool UploadDialogController::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) {
        return false;
    }
    switch (pastedContent(*data)) {
    case PastedContent::Files:
        // Copied files go through the same one-file check as a drop.
        dropFiles(data->urls());
        return true;
    case PastedContent::Image:
        // True even if pasteImage then refuses the image: the paste was taken by the dialog, not
        // by the text field.
        pasteImage(qvariant_cast<QImage>(data->imageData()));
        return true;
    // Text falls through to false, so the text field pastes it itself.
    case PastedContent::Text:
    case PastedContent::Nothing:
        break;
    }
    return false;
}

void UploadDialogController::pasteImage(const QImage& image)
{
    try {
        // The image is written as a PNG with a random name in the transfer folder. From there it
        // goes through pick like any picked photo, size check included.
        const QString path = QDir(transferFolderPath()).filePath(u"pasted-"_qs + generateRandomString() + u".png"_qs);
        if (image.isNull() || !image.save(path, "PNG")) {
            emit refused(u"The pasted image cannot be read"_qs);
            return;
        }
        pick(QUrl::fromLocalFile(path), PhotoKind);
    } catch (const std::exception& failure) {
        qCInfo(lcUi).noquote() << u"Paste failed: "_qs + QString::fromStdString(failure.what());
        emit refused(u"The pasted image cannot be read"_qs);
    }
}

void UploadDialogController::open(const QString& path, int kind, qint64 size)
{
    // Each open replaces the previous entry; assigning the unique_ptr destroys the old one
    // together with its connections.
    path_ = path;
    kind_ = kind;
    size_ = size;
    failure_ = UploadFailure::None;
    entry_ = std::make_unique<UploadRegisterEntry>(path, kind, size);
    // An invalid, default-constructed URL leaves the entry's own server choice untouched.
    if (objectServerUrl_.isValid()) {
        entry_->objectServerUrl = objectServerUrl_;
    }
    follow(*entry_);
    redraw();
    emit opened();
}

void UploadDialogController::follow(UploadRegisterEntry& entry)
{
    connect(&entry, &UploadRegisterEntry::progressChanged, this, &UploadDialogController::redraw);
    connect(&entry, &UploadRegisterEntry::sealingStarted, this, &UploadDialogController::redraw);
    connect(&entry, &UploadRegisterEntry::uploadFinished, this, &UploadDialogController::redraw);
    connect(&entry, &UploadRegisterEntry::sealingFinished, this, [this, &entry] {
        // The upload starts only for the entry still held here and only if no failure has been
        // recorded, such as Unreadable.
        if (entry_.get() == &entry && failure_ == UploadFailure::None) {
            entry.upload();
        }
        redraw();
    });
    connect(&entry, &UploadRegisterEntry::failed, this, [this, &entry] {
        if (entry_.get() == &entry) {
            // The entry's state at the moment it fails tells a sealing failure from an upload
            // failure.
            failure_
                = entry.state == UploadRegisterEntry::SealingFailed ? UploadFailure::Sealing : UploadFailure::Upload;
        }
        redraw();
    });
}

void UploadDialogController::redraw()
{
    // Without an entry the view is the default one, which is also what remains after a hand-over.
    view_ = entry_ ? decideUploadDialog(entry_->state, entry_->encodingProgress, entry_->uploadProgress, failure_)
                   : UploadDialogView {};
    emit changed();
}

void UploadDialogController::primary(const QString& caption)
{
    if (!entry_) {
        return;
    }
    switch (enterAction(entry_->state, failure_)) {
    case EnterAction::Upload:
        // The file may have gone since it was picked. The dialog then shows the Unreadable failure
        // instead of starting sealing.
        if (!QFileInfo(path_).isReadable()) {
            failure_ = UploadFailure::Unreadable;
            break;
        }
        entry_->startEncoding();
        break;
    case EnterAction::Send:
        emit closeRequested();
        // After this entry_ is empty, so the redraw below falls back to the default view.
        handOverForSending(caption);
        break;
    case EnterAction::None:
        break;
    }
    redraw();
}

bool UploadDialogController::enterPressed(const QString& caption)
{
    // The same decision as primary, so Enter returns false and lets the field handle it when
    // nothing is offered.
    if (!entry_ || enterAction(entry_->state, failure_) == EnterAction::None) {
        return false;
    }
    primary(caption);
    return true;
}

void UploadDialogController::cancel()
{
    if (entry_) {
        entry_->abort();
        // Whatever it still reports is of no interest: nothing of it is sent.
        disconnect(entry_.get(), nullptr, this, nullptr);
    }
    // Emitted even without an entry, so Cancel always closes the dialog.
    emit closeRequested();
    focusComposer();
}

void UploadDialogController::dismiss()
{
    if (entry_) {
        // Unlike cancel, the entry is not aborted and closeRequested is not emitted.
        disconnect(entry_.get(), nullptr, this, nullptr);
    }
    focusComposer();
}

void UploadDialogController::escapePressed()
{
    // Whether Esc asks first comes from view_, as set by the last redraw.
    if (view_.escape == EscapeAction::AskDiscard) {
        emit discardAsked();
    } else {
        cancel();
    }
}

void UploadDialogController::focusComposer() const
{
    // A conversation that no longer exists is skipped silently.
    if (const ConversationPtr conversation = Conversation::findByUID(conversationUid_)) {
        conversation->setTextFieldFocus();
    }
}

// From here the send belongs to the process: the page and this controller may go at once.
void UploadDialogController::handOverForSending(const QString& caption)
{
    // Connections are cut while entry_ still points at the entry; after the move entry_ is empty.
    disconnect(entry_.get(), nullptr, this, nullptr);
    FileSends::instance().send(std::move(entry_), conversationUid_, caption, kind_, path_);
}

} // namespace vexora
