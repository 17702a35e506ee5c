#pragma once

#include "transfer/transfer_paths.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vexora {

// A photo's preview: the image upright (its stored orientation applied), 30 pixels wide and
// height × 30 / width high, sampled nearest-neighbour, as PNG. Nothing for bytes that are no image.
[[nodiscard]] std::optional<QByteArray> getThumbnail(const QByteArray& bytes);

// A video's preview: one frame as PNG within 300 by 300 pixels, aspect kept, written to a fresh
// file in the transfer folder and returned. Nothing (and no file left) when no frame can be had,
// or when `session` (taken when the job was made) ended meanwhile: then nothing reaches the disk.
[[nodiscard]] std::optional<QByteArray> getThumbnailVideo(
    const QString& file, TransferSession session = currentTransferSession());

} // namespace vexora
