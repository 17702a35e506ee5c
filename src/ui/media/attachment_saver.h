#pragma once

#include "rules/attachment_saving.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vexora {

// Copies the downloaded file at `cachedPath` to `targetPath`, the place the user chose, as typed:
// through QSaveFile, so the copy appears whole or not at all (a full disk or a vanished source
// leaves nothing behind and any file already there untouched). A new file gets the user's usual
// mode (0666 less the umask), not the cache's private one; a file it replaces keeps its mode.
// Logs one line when it fails. Blocking: run it off the UI thread.
[[nodiscard]] std::optional<SaveFailure> copyAttachment(const QString& cachedPath, const QString& targetPath);

// The folder the save dialog starts in: the user's Downloads folder, else the home folder.
[[nodiscard]] QString attachmentSaveFolder();

// Behind the save dialog (SaveAsDialog.qml): where it starts, which name it offers, and the copy
// to the file the user accepted, run on a worker. Replacing an existing file was already asked
// about by the dialog itself.
class AttachmentSaver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QUrl startFolder READ startFolder NOTIFY prepared)
    Q_PROPERTY(QUrl suggestedFile READ suggestedFile NOTIFY prepared)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The one line the user is told about the last failed save; empty after a success.
    Q_PROPERTY(QString errorText READ errorText NOTIFY finished)
public:
    explicit AttachmentSaver(QObject* parent = nullptr);

    [[nodiscard]] QString title() const { return saveAsLabel(); }
    [[nodiscard]] QUrl startFolder() const { return startFolder_; }
    [[nodiscard]] QUrl suggestedFile() const { return suggestedFile_; }
    [[nodiscard]] bool busy() const { return running_ > 0; }
    [[nodiscard]] QString errorText() const { return errorText_; }

    // The file to save and the name to offer (made safe here too); the dialog opens after this.
    Q_INVOKABLE void prepare(const QString& cachedPath, const QString& suggestedName);
    // The dialog's accepted file: the copy starts on a worker; `finished` follows. A second save
    // started meanwhile runs beside the first.
    Q_INVOKABLE void saveTo(const QUrl& target);

signals:
    void prepared();
    void busyChanged();
    // The copy has ended; `errorText` says whether it failed.
    void finished(bool succeeded);

private:
    void finish(std::optional<SaveFailure> failure);

    QString cachedPath_;
    QUrl startFolder_;
    QUrl suggestedFile_;
    int running_ = 0;
    QString errorText_;
};

} // namespace vexora
