#pragma once

#include "model/message.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace vexora {

// Saving a downloaded attachment as a file of the user's: which name is offered, where the save
// dialog starts, what the tile's menu holds and what the user is told when it fails.

// The name the save dialog offers: the name the download is stored under (never a path, nothing
// Windows refuses, no invisible format characters), without leading dots, so that the copy does
// not become a hidden file; the checksum in hex where nothing usable is left.
[[nodiscard]] QString suggestedSaveName(const FileData& file);
// The same rule for a name alone: empty where nothing usable is left.
[[nodiscard]] QString safeSaveName(const QString& name);

// The folder the save dialog starts in: the user's Downloads folder where there is one, else the
// home folder.
[[nodiscard]] QString saveStartFolder(const QString& downloadsFolder, bool downloadsExists, const QString& homeFolder);

// The file the dialog proposes: `name` in `folder`.
[[nodiscard]] QUrl suggestedSaveUrl(const QString& folder, const QString& name);

// What the menu of a ready tile can do; the number is the entry's value.
enum class TileMenuAction : int {
    SaveAs = 1,
    ShowInFolder = 2,
};

struct TileMenuEntry {
    QString label;
    TileMenuAction action;
    friend bool operator==(const TileMenuEntry&, const TileMenuEntry&) = default;
};

// A ready tile offers "Save as…" and "Show in folder"; a tile whose file is not here offers nothing.
[[nodiscard]] QList<TileMenuEntry> tileMenu(bool ready);

// The label of the save entries and the title of the save dialog.
[[nodiscard]] QString saveAsLabel();

// Why a save failed; each has one line for the user.
enum class SaveFailure {
    SourceMissing, // the downloaded file is gone from the cache
    CannotCreate, // the chosen place cannot be written (a read-only folder, no such folder)
    CannotWrite, // writing or finishing the copy failed (a full disk)
};

[[nodiscard]] QString saveFailureText(SaveFailure failure);

} // namespace vexora
