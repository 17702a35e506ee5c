#pragma once

#include "model/message.h"
#include "rules/file_kinds.h"

#include <QColor>
#include <QString>

namespace vexora {

// What the downloaded bytes of a photo or video turned out to be.
enum class VisualContent { Unchecked, Matches, Mismatch };

// What the tile knows of its download when it decides its form.
struct DownloadSnapshot {
    bool ready = false; // the entry is ready and its file is still on disk
    bool downloading = false;
    double progress = 0; // percent; negative while the size is unknown
    QString filePath;
    VisualContent content = VisualContent::Unchecked; // of a ready photo or video
    bool notEnoughSpace = false; // the last attempt found no room for the file
};

enum class TileClick { None, StartDownload, StopDownload, Open };

// Every decision of one media tile: its form (300 × 300 picture or 300 × 50 row), the ring and
// its icon, the texts, and what a click does.
struct TileView {
    bool visual = false; // photo and video: the square form
    bool ready = false;
    icons::Icon ringIcon = icons::Download;
    double ringFraction = 0; // 0 to 1
    QString statusText; // under the ring of the square form: "42%" or "PDF 1.50 MB"
    QString nameText; // the row's first line
    QString detailText; // the row's second line: "1.50 MB  PDF"
    FileIcon kindIcon;
    bool showsImage = false; // a ready photo, drawn from its file
    bool showsPlay = false; // a ready video
    QColor playColor;
    TileClick click = TileClick::None;
};

// A downloaded photo or video is shown and opened only once its bytes proved to be that kind;
// bytes of another kind turn the tile into a plain file row.
[[nodiscard]] TileView decideTile(const FileData& file, const DownloadSnapshot& download);

// Photos and audio items download as soon as their tile is shown; other kinds wait for a click.
[[nodiscard]] bool downloadsWhenShown(const FileData& file, const DownloadSnapshot& download);

} // namespace vexora
