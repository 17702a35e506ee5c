#pragma once

#include "rules/upload_dialog.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vexora {

class UploadRegisterEntry;

// Sends one attachment of the open conversation: checks the picked (dropped, pasted) file,
// drives the upload dialog's entry through sealing and upload, and hands the finished upload to
// the process's FileSends, which sends it as a file message even if this page is gone by then.
class UploadDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString conversationUid MEMBER conversationUid_)
    Q_PROPERTY(QString title READ title NOTIFY opened)
    Q_PROPERTY(int kind READ kind NOTIFY opened)
    Q_PROPERTY(bool isPhoto READ isPhoto NOTIFY opened)
    Q_PROPERTY(QString previewSource READ previewSource NOTIFY opened)
    Q_PROPERTY(QString nameText READ nameText NOTIFY opened)
    Q_PROPERTY(QString detailText READ detailText NOTIFY opened)
    Q_PROPERTY(QString kindGlyph READ kindGlyph NOTIFY opened)
    Q_PROPERTY(QColor kindColor READ kindColor NOTIFY changed)
    Q_PROPERTY(int captionLimit READ captionLimit NOTIFY opened)
    Q_PROPERTY(qint64 state READ state NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QColor progressColor READ progressColor NOTIFY changed)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    Q_PROPERTY(QString primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(QString primaryGlyph READ primaryGlyph NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool outsideClickCloses READ outsideClickCloses NOTIFY changed)
public:
    explicit UploadDialogController(QObject* parent = nullptr);
    ~UploadDialogController() override;

    [[nodiscard]] QString title() const;
    [[nodiscard]] int kind() const { return kind_; }
    [[nodiscard]] bool isPhoto() const;
    [[nodiscard]] QString previewSource() const;
    [[nodiscard]] QString nameText() const;
    [[nodiscard]] QString detailText() const;
    [[nodiscard]] QString kindGlyph() const;
    [[nodiscard]] QColor kindColor() const;
    [[nodiscard]] int captionLimit() const;
    [[nodiscard]] qint64 state() const;
    [[nodiscard]] QString progressText() const { return view_.progressText; }
    [[nodiscard]] QColor progressColor() const { return view_.progressColor; }
    [[nodiscard]] double progressFraction() const { return view_.progressFraction; }
    [[nodiscard]] QString primaryText() const { return view_.primaryText; }
    [[nodiscard]] QString primaryGlyph() const { return icons::glyphFor(view_.primaryIcon); }
    [[nodiscard]] QString errorText() const { return view_.errorText; }
    [[nodiscard]] bool outsideClickCloses() const { return view_.outsideClickCloses; }
    [[nodiscard]] UploadRegisterEntry* entry() const { return entry_.get(); }
    // Where new entries upload to: the built-in server unless a test says else.
    void setObjectServerUrl(const QUrl& url) { objectServerUrl_ = url; }

    // A file chosen in the picker for `kind`: refused with the size alert above 150 MiB, else
    // the upload dialog opens for it.
    Q_INVOKABLE void pick(const QUrl& file, int kind);
    // Files dropped on the conversation: one readable file opens the dialog, with the kind
    // taken from the file; anything else is refused in one line.
    Q_INVOKABLE void dropFiles(const QList<QUrl>& files);
    // Ctrl+V in the composer: copied files, or an image that comes without any text, open the
    // dialog. False otherwise (the text field then pastes as usual).
    Q_INVOKABLE bool paste();

    // "Upload" or "Send", whichever is offered; `caption` as typed.
    Q_INVOKABLE void primary(const QString& caption);
    // Enter in the caption field; true when it acted.
    Q_INVOKABLE bool enterPressed(const QString& caption);
    // "Cancel": stops sealing or upload; nothing is sent.
    Q_INVOKABLE void cancel();
    // A click outside the dialog, which closes it only before sealing has started: nothing is sent.
    Q_INVOKABLE void dismiss();
    // Esc: closes the dialog before sealing, else asks "Discard this file?" (discardAsked); the
    // answer "Discard" is cancel().
    Q_INVOKABLE void escapePressed();

signals:
    void opened();
    void changed();
    void closeRequested();
    void sizeRefused();
    void refused(const QString& reason);
    void discardAsked();

private:
    void open(const QString& path, int kind, qint64 size);
    void pasteImage(const QImage& image);
    void follow(UploadRegisterEntry& entry);
    void redraw();
    void focusComposer() const;
    void handOverForSending(const QString& caption);

    QString conversationUid_;
    QUrl objectServerUrl_;
    QString path_;
    int kind_ = 4;
    qint64 size_ = 0;
    std::unique_ptr<UploadRegisterEntry> entry_;
    UploadFailure failure_ = UploadFailure::None;
    UploadDialogView view_;
};

} // namespace vexora
