#pragma once

#include "rules/media_tile.h"
#include "transfer/download_register.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vexora {

// The state behind one media tile (MultiMediaWidget): finds the file's shared download entry,
// follows its events, starts photo downloads when shown, and answers clicks. The download
// belongs to the entry, so it carries on when the tile goes and a new tile finds it again.
class MediaTileController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The conversation's message list (a MessageRows) and the row of the message shown.
    Q_PROPERTY(QObject* messages READ messages WRITE setMessages NOTIFY sourceChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY sourceChanged)
    // Whether the row holds an attachment. A tile whose row turns out to hold none (a reused row
    // on its way to a text message) shows nothing and builds nothing.
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY changed)
    Q_PROPERTY(bool visual READ visual NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString ringGlyph READ ringGlyph NOTIFY changed)
    Q_PROPERTY(QString ringLabel READ ringLabel NOTIFY changed)
    Q_PROPERTY(double ringFraction READ ringFraction NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString nameText READ nameText NOTIFY changed)
    Q_PROPERTY(QString detailText READ detailText NOTIFY changed)
    Q_PROPERTY(QString kindGlyph READ kindGlyph NOTIFY changed)
    Q_PROPERTY(QColor kindColor READ kindColor NOTIFY changed)
    Q_PROPERTY(QString accessibleText READ accessibleText NOTIFY changed)
    Q_PROPERTY(bool showsImage READ showsImage NOTIFY changed)
    Q_PROPERTY(QString imageSource READ imageSource NOTIFY changed)
    Q_PROPERTY(bool showsPlay READ showsPlay NOTIFY changed)
    Q_PROPERTY(QColor playColor READ playColor NOTIFY changed)
    Q_PROPERTY(QString thumbnailSource READ thumbnailSource NOTIFY changed)
    // A click asked to open a file that can run programs: the tile asks the user first.
    Q_PROPERTY(bool confirmingOpen READ confirmingOpen NOTIFY confirmingOpenChanged)
    Q_PROPERTY(QString runRiskText READ runRiskText CONSTANT)
    // The menu of a ready tile ("Save as…", "Show in folder"), maps of label and value; empty
    // while the file is not here.
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY changed)
    // What a ready tile drags out of the window: a text/uri-list of the downloaded file.
    Q_PROPERTY(QString uriList READ uriList NOTIFY changed)
public:
    explicit MediaTileController(QObject* parent = nullptr);
    ~MediaTileController() override;

    [[nodiscard]] QObject* messages() const { return messages_; }
    void setMessages(QObject* messages);
    [[nodiscard]] int row() const { return row_; }
    void setRow(int row);
    // The tile of this attachment, as the message list's row gives it.
    void setFileData(const std::optional<FileData>& file);

    [[nodiscard]] const TileView& view() const { return view_; }
    [[nodiscard]] DownloadRegisterEntry* entry() const { return entry_; }
    [[nodiscard]] bool hasFile() const { return file_.has_value(); }
    [[nodiscard]] bool visual() const { return view_.visual; }
    [[nodiscard]] bool ready() const { return view_.ready; }
    [[nodiscard]] QString ringGlyph() const { return icons::glyphFor(view_.ringIcon); }
    [[nodiscard]] QString ringLabel() const { return icons::labelFor(view_.ringIcon); }
    [[nodiscard]] double ringFraction() const { return view_.ringFraction; }
    [[nodiscard]] QString statusText() const { return view_.statusText; }
    [[nodiscard]] QString nameText() const { return view_.nameText; }
    [[nodiscard]] QString detailText() const { return view_.detailText; }
    [[nodiscard]] QString kindGlyph() const { return icons::glyphFor(view_.kindIcon.icon); }
    [[nodiscard]] QColor kindColor() const { return view_.kindIcon.color; }
    [[nodiscard]] QString accessibleText() const;
    [[nodiscard]] bool showsImage() const { return view_.showsImage; }
    [[nodiscard]] QString imageSource() const;
    [[nodiscard]] bool showsPlay() const { return view_.showsPlay; }
    [[nodiscard]] QColor playColor() const { return view_.playColor; }
    [[nodiscard]] QString thumbnailSource() const { return thumbnailSource_; }
    [[nodiscard]] bool confirmingOpen() const { return confirmingOpen_; }
    [[nodiscard]] QString runRiskText() const;
    [[nodiscard]] QVariantList menuEntries() const;
    [[nodiscard]] QString uriList() const;

    // A click on the ring, the picture or the row: stop, start, open, or nothing. A ready photo
    // asks for the viewer instead; another ready file opens as openWithDefaultApplication does.
    Q_INVOKABLE void activate();
    // The ready file with the desktop's default application. A file that can run programs is not
    // opened but waits for openAnyway or cancelOpen.
    Q_INVOKABLE void openWithDefaultApplication();
    // The user's answer to the warning: open the ready file after all, or leave it.
    Q_INVOKABLE void openAnyway();
    Q_INVOKABLE void cancelOpen();
    // The ready file in the desktop's file manager.
    Q_INVOKABLE void showInFolder();
    // The tile menu's entry `action` (a TileMenuAction).
    Q_INVOKABLE void chooseMenuEntry(int action);
    // Reads the row's message again; a descriptor that is still the same changes nothing. The
    // tile does this by itself when `messages` is an item model that reports a change.
    Q_INVOKABLE void reload();

signals:
    void sourceChanged();
    void changed();
    void confirmingOpenChanged();
    // A click on a ready photo that proved to be a picture: it is shown in the viewer.
    void viewRequested();
    // "Save as…" on a ready tile: the save dialog opens for the downloaded file, offering the name.
    void saveAsRequested(const QString& cachedPath, const QString& suggestedName);

private:
    void loadFromRow();
    void watchModel(QObject* messages);
    void follow(DownloadRegisterEntry* entry);
    void redraw();
    [[nodiscard]] DownloadSnapshot snapshot() const;
    [[nodiscard]] VisualContent visualContent() const;
    void requestOpen();
    void open();
    void setConfirmingOpen(bool confirming);

    QPointer<QObject> messages_;
    QMetaObject::Connection modelChanges_[6];
    int row_ = -1;
    std::optional<FileData> file_;
    QPointer<DownloadRegisterEntry> entry_;
    QString thumbnailSource_;
    TileView view_;
    bool confirmingOpen_ = false;
};

} // namespace vexora
