#include "platform/icon_font.h"

#include <QDebug>
#include <QFontDatabase>

#include <array>

namespace vexora {

namespace {

struct IconEntry {
    IconFont::Icon icon;
    char16_t codepoint; // the font's private-use code point of the glyph
    const char* label;
};

// Code points as the font's own table names them (file, play_circle_filled, ...).
constexpr std::array iconTable {
    IconEntry { IconFont::File, 0xe24d, "File" }, // insert_drive_file
    IconEntry { IconFont::PlayCircle, 0xe038, "Video" }, // play_circle_filled
    IconEntry { IconFont::PlayCircleOutline, 0xe039, "Play" }, // play_circle_outline
    IconEntry { IconFont::AudioTrack, 0xe3a1, "Audio" }, // audiotrack
    IconEntry { IconFont::PdfDocument, 0xe415, "PDF document" }, // picture_as_pdf
    IconEntry { IconFont::Document, 0xe873, "Document" }, // description
    IconEntry { IconFont::Presentation, 0xe41b, "Presentation" }, // slideshow
    IconEntry { IconFont::Spreadsheet, 0xe265, "Spreadsheet" }, // table_chart
    IconEntry { IconFont::Package, 0xe149, "Archive" }, // archive
    IconEntry { IconFont::MusicNote, 0xe405, "Audio file" }, // music_note
    IconEntry { IconFont::Close, 0xe5cd, "Stop download" }, // close
    IconEntry { IconFont::Download, 0xe2c4, "Download" }, // file_download
    IconEntry { IconFont::Upload, 0xe2c6, "Upload" }, // file_upload
    IconEntry { IconFont::Send, 0xe163, "Send" }, // send
    IconEntry { IconFont::Photo, 0xe410, "Photo" }, // photo
    IconEntry { IconFont::AttachFile, 0xe226, "Attach" }, // attach_file
    IconEntry { IconFont::WindowClose, 0xe5cd, "Cancel" }, // close
};

const IconEntry* find(int icon)
{
    for (const auto& entry : iconTable) {
        if (entry.icon == icon) {
            return &entry;
        }
    }
    return nullptr;
}

constexpr auto systemFontFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

} // namespace

QString IconFont::family()
{
    return u"Material Icons"_qs;
}

QString IconFont::glyphFor(Icon icon)
{
    const IconEntry* entry = find(icon);
    return entry ? QString(QChar(entry->codepoint)) : QString();
}

QString IconFont::labelFor(Icon icon)
{
    const IconEntry* entry = find(icon);
    return entry ? QString::fromLatin1(entry->label) : QString();
}

QString IconFont::glyph(int icon) const
{
    return glyphFor(static_cast<Icon>(icon));
}

QString IconFont::label(int icon) const
{
    return labelFor(static_cast<Icon>(icon));
}

bool installIconFont()
{
    if (QFontDatabase::families().contains(IconFont::family())) {
        return true;
    }
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(systemFontFile)) < 0) {
        qInfo().noquote() << u"Icon font not found: "_qs + QString::fromLatin1(systemFontFile);
        return false;
    }
    return true;
}

} // namespace vexora
