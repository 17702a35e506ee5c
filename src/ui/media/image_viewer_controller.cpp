/*
 * Backs the photo viewer over a conversation's message rows. It collects the list's photos oldest
 * first, follows the shown photo through model changes by its message id, and drives the media
 * tile, the size reading, the zoom and the image copy. showRow starts viewing and watches the
 * model; each model change recollects the ids and rows. The tile follows the shown photo's file
 * descriptor, and its changes lead to a new size reading. All zoom state goes through setView and
 * the zoom helpers; close drops the watch and clears the photos.
 */
#include "media/image_viewer_controller.h"

#include "rules/attachment_saving.h"
#include "rules/bubble_layout.h"
#include "rules/file_kinds.h"
#include "rules/time_texts.h"
#include "shell/message_rows.h"
#include "util/log.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QThreadPool>

namespace vexora {

namespace {

// Checked both when collecting photos and again when reading the message at a stored row.
bool isPhoto(const MessagePtr& message)
{
    return message && message->isFile && message->fileData && message->fileData->fileType == PhotoKind
        && message->type != Message::WithdrawnType;
}

} // namespace

ImageViewerController::ImageViewerController(QObject* parent)
    : QObject(parent)
{
    tile_.setParent(this); // QML reads it as a property: it must never look unowned
    connect(&tile_, &MediaTileController::changed, this, &ImageViewerController::onTileChanged);
}

ImageViewerController::~ImageViewerController() = default;

// Closing before switching ensures no position or stored row refers to rows of the old model.
void ImageViewerController::setMessages(QObject* messages)
{
    if (messages_ == messages) {
        return;
    }
    close();
    messages_ = messages;
    emit photosChanged();
}

void ImageViewerController::setChatName(const QString& name)
{
    if (chatName_ != name) {
        chatName_ = name;
        emit photoChanged();
    }
}

// Rows come and go while the viewer is open (new messages, older ones fetched, a retraction):
// the photos are collected again and the one shown is found by its message.
void ImageViewerController::watchModel(QObject* messages)
{
    // Passing null only drops the six old connections, leaving no model watched.
    for (QMetaObject::Connection& connection : modelChanges_) {
        disconnect(connection);
    }
    const auto* model = qobject_cast<QAbstractItemModel*>(messages);
    if (!model) {
        return;
    }
    // dataChanged is watched too, since a message can stop being a photo in place when its type
    // becomes withdrawn.
    const auto recollect = [this] { collectPhotos(); };
    modelChanges_[0] = connect(model, &QAbstractItemModel::dataChanged, this, recollect);
    modelChanges_[1] = connect(model, &QAbstractItemModel::modelReset, this, recollect);
    modelChanges_[2] = connect(model, &QAbstractItemModel::rowsInserted, this, recollect);
    modelChanges_[3] = connect(model, &QAbstractItemModel::rowsRemoved, this, recollect);
    modelChanges_[4] = connect(model, &QAbstractItemModel::rowsMoved, this, recollect);
    modelChanges_[5] = connect(model, &QAbstractItemModel::layoutChanged, this, recollect);
}

bool ImageViewerController::showRow(int row)
{
    const auto* rows = qobject_cast<MessageRows*>(messages_.data());
    const MessagePtr message = rows ? rows->messageAt(row) : nullptr;
    if (!isPhoto(message)) {
        close();
        return false;
    }
    // The single id at position 0 lets collectPhotos find the shown photo in the full list it
    // builds.
    watchModel(messages_);
    photoIds_ = { message->globalID() };
    position_ = 0;
    collectPhotos();
    return true;
}

void ImageViewerController::close()
{
    // The shown id is read before the lists are cleared, so showPosition sees the change and
    // resets the size and the zoom.
    watchModel(nullptr);
    const QString shown = currentId();
    photoIds_.clear();
    photoRows_.clear();
    showPosition(-1, shown);
    emit photosChanged();
}

void ImageViewerController::collectPhotos()
{
    const auto* model = qobject_cast<QAbstractItemModel*>(messages_.data());
    const auto* rows = qobject_cast<MessageRows*>(messages_.data());
    const QString shown = currentId();
    QList<QString> ids;
    QList<int> photoRows;
    // The list is newest first; the viewer goes from the oldest to the newest.
    for (int row = model && rows ? model->rowCount() - 1 : -1; row >= 0; --row) {
        if (const MessagePtr message = rows->messageAt(row); isPhoto(message)) {
            ids.append(message->globalID());
            photoRows.append(row);
        }
    }
    // photosChanged fires only when the ids change; rows that merely shift update photoRows_
    // without it.
    const bool sameList = ids == photoIds_;
    photoIds_ = ids;
    photoRows_ = photoRows;
    if (!sameList) {
        emit photosChanged();
    }
    // A photo that went leaves its place to its neighbour.
    const qsizetype found = ids.indexOf(shown);
    // The old position is kept but capped at count() - 1: if the last photo went, its predecessor
    // is shown; an empty list gives -1 and nothing.
    showPosition(found >= 0 ? static_cast<int>(found) : std::min(position_, count() - 1), shown);
}

QString ImageViewerController::currentId() const
{
    // value() gives an empty string for a position past the end as well.
    return position_ >= 0 ? photoIds_.value(position_) : QString();
}

// The tile follows the photo's descriptor; the zoom starts again at fit for another photo.
void ImageViewerController::showPosition(int position, const QString& previousId)
{
    position_ = position;
    const MessagePtr message = currentMessage();
    std::optional<FileData> file = message ? std::optional<FileData>(*message->fileData) : std::nullopt;
    // The tile gets new file data only when the descriptor differs, so a recollection that keeps
    // the same photo leaves the tile alone.
    if (file != shownFile_) {
        shownFile_ = file;
        tile_.setFileData(file);
    }
    // The size is read again, and the zoom reset to fit, only for another photo; the same photo
    // keeps its zoom across recollections.
    if (currentId() != previousId) {
        sizedPath_ = shownPath();
        readImageSize();
    }
    emit photoChanged();
}

void ImageViewerController::showPrevious()
{
    if (hasPrevious()) {
        showPosition(position_ - 1, currentId());
    }
}

void ImageViewerController::showNext()
{
    if (hasNext()) {
        showPosition(position_ + 1, currentId());
    }
}

MessagePtr ImageViewerController::currentMessage() const
{
    const auto* rows = qobject_cast<MessageRows*>(messages_.data());
    if (!rows || position_ < 0) {
        return nullptr;
    }
    // The row is the one stored by the last collection; the message there is checked again to be a
    // photo.
    MessagePtr message = rows->messageAt(photoRows_.at(position_));
    return isPhoto(message) ? message : nullptr;
}

QString ImageViewerController::senderText() const
{
    const MessagePtr message = currentMessage();
    if (!message) {
        return {};
    }
    // Own messages read "You"; a group message gives the first part of its sender name; a
    // one-to-one message gives the chat name.
    if (!message->isReceived) {
        return u"You"_qs;
    }
    return message->isGroupMessage ? splitSenderName(message->senderName()).at(0) : chatName_;
}

QString ImageViewerController::timeText() const
{
    const MessagePtr message = currentMessage();
    // trimmed drops the blank that the bubble format leaves at the end.
    return message ? bubbleTimeText(message->creationTime).trimmed() : QString();
}

QString ImageViewerController::captionText() const
{
    const MessagePtr message = currentMessage();
    return message ? message->fileData->caption.value_or(QString()) : QString();
}

QString ImageViewerController::filePath() const
{
    return tile_.ready() && tile_.entry() ? tile_.entry()->filePath : QString();
}

QString ImageViewerController::fileName() const
{
    const MessagePtr message = currentMessage();
    return message ? message->fileData->fileName : QString();
}

// The download ended or its content check answered: the picture can be measured now.
void ImageViewerController::onTileChanged()
{
    const QString path = shownPath();
    // Only a change of the showable path remeasures, which resets the zoom to fit.
    if (path != sizedPath_) {
        sizedPath_ = path;
        readImageSize();
        emit photoChanged();
    }
}

// Only the header is read: the pixels are decoded by the view, off the UI thread.
void ImageViewerController::readImageSize()
{
    // An empty path gives an invalid size; decoded_ is cleared so no decode of the previous photo
    // carries over.
    imageSize_ = sizedPath_.isEmpty() ? QSize() : QImageReader(sizedPath_).size();
    decoded_ = {};
    fitted_ = true;
    setView(zoom::fitted(imageSize_, viewport_));
}

void ImageViewerController::setViewportWidth(double width)
{
    if (viewport_.width() != width) {
        viewport_.setWidth(width);
        // A fitted view is fitted again to the new viewport; a zoomed or panned one is only
        // clamped into it.
        setView(fitted_ ? zoom::fitted(imageSize_, viewport_) : zoom::clamped(view_, imageSize_, viewport_));
    }
}

void ImageViewerController::setViewportHeight(double height)
{
    if (viewport_.height() != height) {
        viewport_.setHeight(height);
        setView(fitted_ ? zoom::fitted(imageSize_, viewport_) : zoom::clamped(view_, imageSize_, viewport_));
    }
}

void ImageViewerController::setDevicePixelRatio(double ratio)
{
    // A ratio of zero or below is ignored; setView(view_) recomputes the decode size for the new
    // ratio.
    if (ratio > 0 && ratio != devicePixelRatio_) {
        devicePixelRatio_ = ratio;
        setView(view_);
    }
}

void ImageViewerController::setView(const zoom::ImageView& view)
{
    view_ = view;
    // What is shown is decoded; a decode of the same photo that still covers it is kept. Before
    // the viewer has a size nothing is shown, and nothing decoded.
    decoded_ = viewport_.isEmpty() ? QSize() : zoom::decodeSize(imageSize_, view_.scale, devicePixelRatio_, decoded_);
    emit viewChanged();
}

QSize ImageViewerController::fitDecodeSize() const
{
    if (viewport_.isEmpty()) {
        return {};
    }
    // An empty previous decode makes this the plain decode size at fit scale.
    return zoom::decodeSize(imageSize_, zoom::fitScale(imageSize_, viewport_), devicePixelRatio_, {});
}

// An image with no size to decode at would be decoded at its full size: it gets no source.
QString ImageViewerController::fitSource() const
{
    return fitDecodeSize().isEmpty() ? QString() : imageSource();
}

QString ImageViewerController::detailSource() const
{
    return showsDetail() ? imageSource() : QString();
}

bool ImageViewerController::showsDetail() const
{
    const QSize fit = fitDecodeSize();
    // The detail source appears only once the current decode exceeds the fit decode in either
    // dimension.
    return decoded_.width() > fit.width() || decoded_.height() > fit.height();
}

QString ImageViewerController::zoomText() const
{
    // Example: scale 1.5 reads "150 %".
    return QString::number(qRound(view_.scale * 100)) + u" %"_qs;
}

void ImageViewerController::setPointer(double x, double y)
{
    pointer_ = QPointF(x, y);
}

void ImageViewerController::clearPointer()
{
    pointer_.reset();
}

QPointF ImageViewerController::keyboardAnchor() const
{
    // The anchor is the last pointer position, or the viewport's centre once clearPointer has run.
    return pointer_.value_or(QPointF(viewport_.width() / 2, viewport_.height() / 2));
}

void ImageViewerController::wheel(double angleDelta, double x, double y)
{
    // Any manual zoom or pan clears fitted_, so later viewport changes clamp the view instead of
    // refitting it.
    fitted_ = false;
    setView(zoom::zoomedBy(view_, imageSize_, viewport_, angleDelta / zoom::notchAngle, QPointF(x, y)));
}

void ImageViewerController::zoomIn()
{
    fitted_ = false;
    setView(zoom::zoomedBy(view_, imageSize_, viewport_, 1, keyboardAnchor()));
}

void ImageViewerController::zoomOut()
{
    fitted_ = false;
    setView(zoom::zoomedBy(view_, imageSize_, viewport_, -1, keyboardAnchor()));
}

void ImageViewerController::fit()
{
    fitted_ = true;
    setView(zoom::fitted(imageSize_, viewport_));
}

void ImageViewerController::showActualSize()
{
    fitted_ = false;
    setView(zoom::zoomedTo(view_, imageSize_, viewport_, 1, keyboardAnchor()));
}

void ImageViewerController::panBy(double dx, double dy)
{
    fitted_ = false;
    setView(zoom::panned(view_, imageSize_, viewport_, QPointF(dx, dy)));
}

bool ImageViewerController::keyPressed(int key, int modifiers)
{
    // Returns true when the key was handled. Any other Control combination returns false before
    // the plain keys are tested, so Ctrl+Left never changes the photo.
    const bool control = (modifiers & Qt::ControlModifier) != 0;
    // Ctrl+plus is Ctrl+= on keyboards whose plus needs Shift.
    if (control && (key == Qt::Key_Plus || key == Qt::Key_Equal)) {
        zoomIn();
    } else if (control && key == Qt::Key_Minus) {
        zoomOut();
    } else if (control && key == Qt::Key_0) {
        fit();
    } else if (control) {
        return false;
    } else if (key == Qt::Key_1) {
        showActualSize();
    } else if (key == Qt::Key_Left) {
        showPrevious();
    } else if (key == Qt::Key_Right) {
        showNext();
    } else {
        return false;
    }
    return true;
}

bool ImageViewerController::closesOnClickAt(double x, double y) const
{
    // Example: a 1000x500 image at scale 0.5 from (100, 50) covers x 100-600 and y 50-300, so a
    // click at (50, 100) closes; with no size read yet, any click closes.
    const QRectF photo(view_.origin, QSizeF(imageSize_) * view_.scale);
    return imageSize_.isEmpty() || !photo.contains(QPointF(x, y));
}

void ImageViewerController::openWithDefaultApplication()
{
    tile_.openWithDefaultApplication();
}

void ImageViewerController::showInFolder()
{
    tile_.showInFolder();
}

QString ImageViewerController::shownPath() const
{
    return tile_.showsImage() && tile_.entry() ? tile_.entry()->filePath : QString();
}

void ImageViewerController::copyImage()
{
    const QString path = shownPath();
    // copying_ allows one copy at a time, and nothing is copied until the tile shows the image.
    if (path.isEmpty() || copying_) {
        return;
    }
    setCopying(true);
    QThreadPool::globalInstance()->start([path, viewer = QPointer(this)] {
        QImageReader reader(path);
        // A camera-sized photo goes on the clipboard as large as the image readers allow.
        reader.setScaledSize(zoom::decodeSize(reader.size(), 1, 1, {}));
        const QImage image = reader.read();
        const QString error = image.isNull() ? reader.errorString() : QString();
        // The answer goes to the UI thread, where the viewer may have gone meanwhile.
        QMetaObject::invokeMethod(qApp, [viewer, image, error] {
            if (!viewer) {
                return;
            }
            // The flag is cleared before the result is checked, so a failed decode also ends the
            // copy state.
            viewer->setCopying(false);
            if (image.isNull()) {
                qCWarning(lcUi, "Copy image: cannot decode the photo: %s", qUtf8Printable(error));
                return;
            }
            QGuiApplication::clipboard()->setImage(image);
            emit viewer->imageCopied();
        });
    });
}

void ImageViewerController::setCopying(bool copying)
{
    if (copying_ != copying) {
        copying_ = copying;
        emit copyingChanged();
    }
}

QString ImageViewerController::saveAsText()
{
    // The same label that AttachmentSaver uses as its title.
    return saveAsLabel();
}

QString ImageViewerController::openText()
{
    // These texts are fixed English strings, read by the viewer's QML.
    return u"Open with default application"_qs;
}

QString ImageViewerController::copyText()
{
    return u"Copy image"_qs;
}

QString ImageViewerController::showInFolderText()
{
    return u"Show in folder"_qs;
}

QString ImageViewerController::closeText()
{
    return u"Close"_qs;
}

QString ImageViewerController::previousText()
{
    return u"Previous photo"_qs;
}

QString ImageViewerController::nextText()
{
    return u"Next photo"_qs;
}

QString ImageViewerController::notAPictureText()
{
    return u"This file is not a picture"_qs;
}

QString ImageViewerController::runWarningTitle()
{
    return u"Open this file?"_qs;
}

QString ImageViewerController::cancelText()
{
    return u"Cancel"_qs;
}

QString ImageViewerController::openAnywayText()
{
    return u"Open anyway"_qs;
}

} // namespace vexora
