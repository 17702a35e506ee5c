/*
 * Turns an upload's register state, progress and failure into what the upload dialog shows.
 * `decideUploadDialog` fills the error and progress texts, the progress colour and fraction, the
 * escape behaviour and the primary button. It takes the button from `enterAction`, so the Enter
 * key and the button always agree. Colours are read from `currentPalette` at the time of the call,
 * so a view built before a scheme change keeps the old colours.
 */
#include "rules/upload_dialog.h"

#include "rules/file_kinds.h"
#include "rules/palette.h"
#include "transfer/upload_register_entry.h"

namespace vexora {

namespace {

QString failureText(UploadFailure failure)
{
    switch (failure) {
    case UploadFailure::Unreadable:
        return u"The file can no longer be read; nothing was sent"_qs;
    case UploadFailure::Sealing:
        return u"Encrypting the file failed; nothing was sent"_qs;
    case UploadFailure::Upload:
        return u"Uploading the file failed; nothing was sent"_qs;
    // No failure gives an empty error text.
    case UploadFailure::None:
        break;
    }
    return {};
}

} // namespace

UploadDialogView decideUploadDialog(qint64 state, double encodingProgress, double uploadProgress, UploadFailure failure)
{
    UploadDialogView view;
    view.errorText = failureText(failure);
    if (state == UploadRegisterEntry::Sealing) {
        view.progressText = u"Encrypting ..."_qs;
        view.progressColor = currentPalette().progressWorking;
        // Progress arrives as a percentage: 42 becomes 0.42, and 150 or -5 are clamped to 1 and 0.
        view.progressFraction = std::clamp(encodingProgress / 100.0, 0.0, 1.0);
    } else if (state == UploadRegisterEntry::Uploading) {
        view.progressText = u"Uploading ..."_qs;
        view.progressColor = currentPalette().progressSending;
        view.progressFraction = std::clamp(uploadProgress / 100.0, 0.0, 1.0);
    }
    // Only before the upload has begun does a click outside the dialog close it.
    view.outsideClickCloses = state == UploadRegisterEntry::Picked;
    // A sealed or uploaded file, or one on its way, is work the user may still want to send.
    const bool workInHand = failure == UploadFailure::None && state > UploadRegisterEntry::Picked;
    view.escape = workInHand ? EscapeAction::AskDiscard : EscapeAction::Close;
    switch (enterAction(state, failure)) {
    case EnterAction::Upload:
        view.primaryText = u"Upload"_qs;
        view.primaryIcon = icons::Upload;
        break;
    case EnterAction::Send:
        view.primaryText = u"Send"_qs;
        view.primaryIcon = icons::Send;
        break;
    case EnterAction::None:
        break;
    }
    return view;
}

EnterAction enterAction(qint64 state, UploadFailure failure)
{
    // Any failure leaves Enter with nothing to do, whatever the state.
    if (failure != UploadFailure::None) {
        return EnterAction::None;
    }
    if (state == UploadRegisterEntry::Picked) {
        return EnterAction::Upload;
    }
    return state == UploadRegisterEntry::Uploaded ? EnterAction::Send : EnterAction::None;
}

int captionLimit(int kind)
{
    return kind == PhotoKind ? 0 : 100;
}

} // namespace vexora
