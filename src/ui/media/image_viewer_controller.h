#pragma once

#include "media/media_tile_controller.h"
#include "rules/image_zoom.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vexora {

// The photo viewer over the open conversation: the conversation's photos in the order they were
// sent, the one shown with its sender, time and caption, its download (through the same shared
// entry as its tile) and its zoom. What the viewer does to the file (open, show in folder) goes
// through a tile controller of the photo shown, so it passes the same checks as a click on a tile.
// It follows the list only while it shows a photo.
class ImageViewerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The conversation's message list (a MessageRows item model).
    Q_PROPERTY(QObject* messages READ messages WRITE setMessages NOTIFY photosChanged)
    // Whom a received message outside a group is from.
    Q_PROPERTY(QString chatName READ chatName WRITE setChatName NOTIFY photoChanged)
    Q_PROPERTY(int count READ count NOTIFY photosChanged)
    Q_PROPERTY(int position READ position NOTIFY photoChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY photoChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY photoChanged)
    Q_PROPERTY(QString senderText READ senderText NOTIFY photoChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY photoChanged)
    Q_PROPERTY(QString captionText READ captionText NOTIFY photoChanged)
    // The tile of the photo shown: its download ring, readiness and the run warning.
    Q_PROPERTY(vexora::MediaTileController* tile READ tile CONSTANT)
    // The photo's file once it is downloaded and proved to be a picture; else empty.
    Q_PROPERTY(QString imageSource READ imageSource NOTIFY photoChanged)
    Q_PROPERTY(QString filePath READ filePath NOTIFY photoChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY photoChanged)
    // The viewport the photo is drawn in, in the viewer's coordinates.
    Q_PROPERTY(double viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY viewChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY viewChanged)
    Q_PROPERTY(double devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY viewChanged)
    Q_PROPERTY(double imageX READ imageX NOTIFY viewChanged)
    Q_PROPERTY(double imageY READ imageY NOTIFY viewChanged)
    Q_PROPERTY(double imageWidth READ imageWidth NOTIFY viewChanged)
    Q_PROPERTY(double imageHeight READ imageHeight NOTIFY viewChanged)
    Q_PROPERTY(double scale READ scale NOTIFY viewChanged)
    Q_PROPERTY(QString zoomText READ zoomText NOTIFY viewChanged)
    // What the photo is decoded at: the size it fits the viewport, and (once zoomed past it) the
    // larger size of the detail.
    Q_PROPERTY(QSize fitDecodeSize READ fitDecodeSize NOTIFY viewChanged)
    Q_PROPERTY(QSize detailDecodeSize READ detailDecodeSize NOTIFY viewChanged)
    Q_PROPERTY(bool showsDetail READ showsDetail NOTIFY viewChanged)
    // The photo's file for each of the two, empty while it has nothing to decode.
    Q_PROPERTY(QString fitSource READ fitSource NOTIFY viewChanged)
    Q_PROPERTY(QString detailSource READ detailSource NOTIFY viewChanged)
    Q_PROPERTY(bool copying READ copying NOTIFY copyingChanged)
    Q_PROPERTY(QString saveAsText READ saveAsText CONSTANT)
    Q_PROPERTY(QString openText READ openText CONSTANT)
    Q_PROPERTY(QString copyText READ copyText CONSTANT)
    Q_PROPERTY(QString showInFolderText READ showInFolderText CONSTANT)
    Q_PROPERTY(QString closeText READ closeText CONSTANT)
    Q_PROPERTY(QString previousText READ previousText CONSTANT)
    Q_PROPERTY(QString nextText READ nextText CONSTANT)
    Q_PROPERTY(QString notAPictureText READ notAPictureText CONSTANT)
    Q_PROPERTY(QString runWarningTitle READ runWarningTitle CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(QString openAnywayText READ openAnywayText CONSTANT)
public:
    explicit ImageViewerController(QObject* parent = nullptr);
    ~ImageViewerController() override;

    [[nodiscard]] QObject* messages() const { return messages_; }
    void setMessages(QObject* messages);
    [[nodiscard]] QString chatName() const { return chatName_; }
    void setChatName(const QString& name);

    [[nodiscard]] int count() const { return static_cast<int>(photoIds_.size()); }
    // 0-based, -1 when nothing is shown.
    [[nodiscard]] int position() const { return position_; }
    [[nodiscard]] bool hasPrevious() const { return position_ > 0; }
    [[nodiscard]] bool hasNext() const { return position_ >= 0 && position_ + 1 < count(); }
    [[nodiscard]] QString senderText() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QString captionText() const;
    [[nodiscard]] MediaTileController* tile() { return &tile_; }
    [[nodiscard]] QString imageSource() const { return tile_.imageSource(); }
    [[nodiscard]] QString filePath() const;
    [[nodiscard]] QString fileName() const;

    [[nodiscard]] double viewportWidth() const { return viewport_.width(); }
    void setViewportWidth(double width);
    [[nodiscard]] double viewportHeight() const { return viewport_.height(); }
    void setViewportHeight(double height);
    [[nodiscard]] double devicePixelRatio() const { return devicePixelRatio_; }
    void setDevicePixelRatio(double ratio);
    [[nodiscard]] double imageX() const { return view_.origin.x(); }
    [[nodiscard]] double imageY() const { return view_.origin.y(); }
    [[nodiscard]] double imageWidth() const { return imageSize_.width() * view_.scale; }
    [[nodiscard]] double imageHeight() const { return imageSize_.height() * view_.scale; }
    [[nodiscard]] double scale() const { return view_.scale; }
    [[nodiscard]] QString zoomText() const;
    [[nodiscard]] QSize imageSize() const { return imageSize_; }
    [[nodiscard]] QSize fitDecodeSize() const;
    [[nodiscard]] QSize detailDecodeSize() const { return decoded_; }
    [[nodiscard]] bool showsDetail() const;
    [[nodiscard]] QString fitSource() const;
    [[nodiscard]] QString detailSource() const;
    [[nodiscard]] bool copying() const { return copying_; }

    [[nodiscard]] static QString saveAsText();
    [[nodiscard]] static QString openText();
    [[nodiscard]] static QString copyText();
    [[nodiscard]] static QString showInFolderText();
    [[nodiscard]] static QString closeText();
    [[nodiscard]] static QString previousText();
    [[nodiscard]] static QString nextText();
    [[nodiscard]] static QString notAPictureText();
    [[nodiscard]] static QString runWarningTitle();
    [[nodiscard]] static QString cancelText();
    [[nodiscard]] static QString openAnywayText();

    // Shows the photo of the message list's `row`; false (and nothing shown) for a row without one.
    Q_INVOKABLE bool showRow(int row);
    // The viewer closed: it stops following the list.
    Q_INVOKABLE void close();
    // Left / Right: the older / newer photo; they stop at the ends.
    Q_INVOKABLE void showPrevious();
    Q_INVOKABLE void showNext();

    // The pointer over the viewport (keyboard zoom happens around it), or gone from it.
    Q_INVOKABLE void setPointer(double x, double y);
    Q_INVOKABLE void clearPointer();
    // A wheel turn of `angleDelta` eighths of a degree at (x, y).
    Q_INVOKABLE void wheel(double angleDelta, double x, double y);
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void fit();
    Q_INVOKABLE void showActualSize();
    Q_INVOKABLE void panBy(double dx, double dy);
    // The viewer's keys: Left/Right, Ctrl+plus/minus, Ctrl+0 and 1; false for any other key.
    Q_INVOKABLE bool keyPressed(int key, int modifiers);
    // A click at (x, y) beside the photo closes the viewer; one on the photo does not.
    Q_INVOKABLE [[nodiscard]] bool closesOnClickAt(double x, double y) const;

    // The file with the desktop's default application, after the same checks as a tile click.
    Q_INVOKABLE void openWithDefaultApplication();
    // The photo, decoded off the UI thread, on the clipboard.
    Q_INVOKABLE void copyImage();
    Q_INVOKABLE void showInFolder();

signals:
    void photosChanged();
    void photoChanged();
    void viewChanged();
    void copyingChanged();
    // The photo reached the clipboard.
    void imageCopied();

private:
    [[nodiscard]] MessagePtr currentMessage() const;
    [[nodiscard]] QPointF keyboardAnchor() const;
    void watchModel(QObject* messages);
    void collectPhotos();
    [[nodiscard]] QString currentId() const;
    // The file of a photo that is downloaded and proved to be a picture.
    [[nodiscard]] QString shownPath() const;
    void showPosition(int position, const QString& previousId);
    void onTileChanged();
    void readImageSize();
    void setView(const zoom::ImageView& view);
    void setCopying(bool copying);

    QPointer<QObject> messages_;
    QMetaObject::Connection modelChanges_[6];
    QString chatName_;
    QList<QString> photoIds_; // oldest first
    QList<int> photoRows_; // their rows in the list
    int position_ = -1;
    MediaTileController tile_;
    std::optional<FileData> shownFile_;
    QString sizedPath_; // the file imageSize_ was read from
    QSize imageSize_;
    QSizeF viewport_;
    double devicePixelRatio_ = 1;
    zoom::ImageView view_;
    bool fitted_ = true; // follows the viewport until the user zooms or pans
    std::optional<QPointF> pointer_;
    QSize decoded_;
    bool copying_ = false;
};

} // namespace vexora
