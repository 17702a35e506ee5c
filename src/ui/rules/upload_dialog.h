#pragma once

#include "rules/icons.h"

#include <QColor>
#include <QString>

namespace vexora {

// What Esc does to the dialog: close it while nothing would be lost, else ask first.
enum class EscapeAction { Close, AskDiscard };

// What the upload dialog shows and offers for one state of its entry.
struct UploadDialogView {
    QString progressText; // "Encrypting ..." or "Uploading ...", else empty
    QColor progressColor;
    double progressFraction = 0;
    QString primaryText; // "Upload", "Send", or empty when only "Cancel" is offered
    icons::Icon primaryIcon = icons::Upload;
    QString errorText; // one line once sealing or uploading has failed
    // Once sealing has started, a stray click beside the dialog must not throw the work away.
    bool outsideClickCloses = true;
    EscapeAction escape = EscapeAction::Close;
};

enum class UploadFailure { None, Unreadable, Sealing, Upload };

[[nodiscard]] UploadDialogView decideUploadDialog(
    qint64 state, double encodingProgress, double uploadProgress, UploadFailure failure);

// What Enter in the caption field does: the primary option, or nothing.
enum class EnterAction { None, Upload, Send };
[[nodiscard]] EnterAction enterAction(qint64 state, UploadFailure failure);

// The caption's limit: 100 characters for videos and documents, none (0) for photos.
[[nodiscard]] int captionLimit(int kind);

} // namespace vexora
