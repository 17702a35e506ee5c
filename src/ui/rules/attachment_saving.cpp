/*
 * Rules for saving a downloaded attachment elsewhere: the offered name and start folder, the tile
 * menu's entries and the failure messages, all as plain functions without state.
 */
#include "rules/attachment_saving.h"

#include "transfer/transfer_paths.h"

#include <QDir>

namespace vexora {

QString suggestedSaveName(const FileData& file)
{
    const QString name = safeSaveName(file.fileName);
    // With no usable name and no checksum, the result is empty.
    return name.isEmpty() ? QString::fromLatin1(file.fileChecksum.value_or(QByteArray()).toHex()) : name;
}

QString safeSaveName(const QString& name)
{
    QString safe = downloadFileName(name, {});
    qsizetype dots = 0;
    // Leading dots are stripped after the download-name rule: "..notes.txt" becomes "notes.txt",
    // and a name made only of dots becomes empty.
    while (dots < safe.size() && safe.at(dots) == u'.') {
        ++dots;
    }
    return safe.mid(dots);
}

QString saveStartFolder(const QString& downloadsFolder, bool downloadsExists, const QString& homeFolder)
{
    return !downloadsFolder.isEmpty() && downloadsExists ? downloadsFolder : homeFolder;
}

QUrl suggestedSaveUrl(const QString& folder, const QString& name)
{
    return QUrl::fromLocalFile(QDir(folder).filePath(name));
}

QList<TileMenuEntry> tileMenu(bool ready)
{
    if (!ready) {
        return {};
    }
    return { { saveAsLabel(), TileMenuAction::SaveAs }, { u"Show in folder"_qs, TileMenuAction::ShowInFolder } };
}

QString saveAsLabel()
{
    return u"Save as\u2026"_qs;
}

QString saveFailureText(SaveFailure failure)
{
    switch (failure) {
    case SaveFailure::SourceMissing:
        return u"The file is no longer on this computer: download it again to save it"_qs;
    case SaveFailure::CannotCreate:
        return u"The file could not be saved there: the folder cannot be written"_qs;
    case SaveFailure::CannotWrite:
        return u"The file could not be saved: writing it failed, perhaps for want of disk space"_qs;
    }
    // Reached only for a value outside the three enumerators; it yields an empty text.
    return {};
}

} // namespace vexora
