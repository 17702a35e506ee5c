/*
 * Turns a file attachment and a snapshot of its download into every choice one media tile makes. A
 * photo or video is ready only once its downloaded content has been checked; content of another
 * kind shows as a plain file row with the generic icon and opens like any file. Before that, the
 * ring shows progress or the download icon, and a click starts or stops the download.
 */
#include "rules/media_tile.h"

#include "rules/palette.h"

#include <algorithm>
#include <cmath>

namespace vexora {

namespace {

bool isVisualKind(int kind)
{
    return kind == PhotoKind || kind == VideoKind;
}

QString extensionText(const FileData& file)
{
    return getFileExtension(file.fileName).toUpper();
}

QString downloadPercentText(double progress)
{
    // Negative progress, while the size is unknown, reads "0%"; fractions are floored, so 42.9
    // reads "42%".
    return QString::number(static_cast<qint64>(std::floor(std::max(progress, 0.0)))) + u'%';
}

TileClick clickBeforeReady(const FileData& file, const DownloadSnapshot& download)
{
    // A file on disk whose content is still unchecked gets no click rather than a second download.
    if (download.ready && !download.filePath.isEmpty()) {
        return TileClick::None; // on disk, its content still being checked
    }
    if (download.downloading) {
        return TileClick::StopDownload;
    }
    return file.isAvailableForDownload() ? TileClick::StartDownload : TileClick::None;
}

} // namespace

TileView decideTile(const FileData& file, const DownloadSnapshot& download)
{
    TileView view;
    const bool onDisk = download.ready && !download.filePath.isEmpty();
    const bool visualKind = isVisualKind(file.fileType);
    // Only a mismatch found in a file on disk demotes the tile; without the file, a photo or video
    // keeps its square form.
    const bool notVisual = onDisk && visualKind && download.content == VisualContent::Mismatch;
    view.visual = visualKind && !notVisual;
    // Other kinds are ready once on disk; a photo or video also needs its check done, whichever
    // way it came out.
    view.ready = onDisk && (!visualKind || download.content != VisualContent::Unchecked);
    view.kindIcon = notVisual ? iconFileIcon(OtherFileKind) : getIconForAttachment(file.fileType, file.fileName);
    view.nameText = displayFileName(file.fileName, shownNameLength);
    view.detailText = fileSizeText(file.fileTotalSize) + u"  "_qs + extensionText(file);
    if (view.ready) {
        view.showsImage = view.visual && file.fileType == PhotoKind;
        view.showsPlay = view.visual && file.fileType == VideoKind;
        // The colour depends on whether there is a thumbnail to draw the play mark over.
        view.playColor = file.thumbnail ? currentPalette().playOnPreview : currentPalette().playOnBlank;
        view.ringFraction = 1;
        view.click = TileClick::Open;
        return view;
    }
    view.ringIcon = download.downloading ? icons::Close : icons::Download;
    // Percent over 100, clamped, keeps the ring within 0 to 1; an unknown size (negative) gives an
    // empty ring.
    view.ringFraction = download.downloading ? std::clamp(download.progress / 100.0, 0.0, 1.0) : 0.0;
    view.statusText = download.downloading ? downloadPercentText(download.progress)
                                           : extensionText(file) + u' ' + fileSizeText(file.fileTotalSize);
    view.click = clickBeforeReady(file, download);
    // The space warning replaces both texts only while nothing downloads, so a new attempt shows
    // its percent again.
    if (download.notEnoughSpace && !download.downloading) {
        view.statusText = view.detailText = u"Not enough space"_qs;
    }
    return view;
}

bool downloadsWhenShown(const FileData& file, const DownloadSnapshot& download)
{
    // A tile that is ready or already downloading does not start again.
    return (file.fileType == PhotoKind || file.fileType == AudioItemKind) && file.isAvailableForDownload()
        && !download.ready && !download.downloading;
}

} // namespace vexora
