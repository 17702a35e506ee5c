/*
 * Picks which parts a bubble draws around an attachment tile. Messages that are not files, and
 * withdrawn ones, get the default parts with no tile.
 */
#include "rules/file_bubble.h"

#include "rules/file_kinds.h"

namespace vexora {

FileBubbleParts fileBubbleParts(const Message& message)
{
    if (!message.isFile || message.type == Message::WithdrawnType) {
        return {};
    }
    // A message with no fileData counts as having an empty caption and the other-file kind.
    const QString caption = message.fileData ? message.fileData->caption.value_or(QString()) : QString();
    const int kind = message.fileData ? message.fileData->fileType : OtherFileKind;
    FileBubbleParts parts;
    parts.showsTile = true;
    if (caption.isEmpty()) {
        parts.showsText = false;
        parts.timeRow = true;
    } else if (!message.isReceived && kind == AudioItemKind && caption.contains(u':')) {
        parts.showsText = false;
        parts.timeHidden = true;
    }
    return parts;
}

} // namespace vexora
