#include "platform/icon_font.h"

#include "util/log.h"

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
    IconEntry { IconFont::ArrowDropDown, 0xe5c5, "Message actions" }, // arrow_drop_down
    IconEntry { IconFont::Info, 0xe88e, "Message info" }, // info
    IconEntry { IconFont::Reply, 0xe15e, "Reply" }, // reply
    IconEntry { IconFont::Forward, 0xe154, "Forward" }, // forward
    IconEntry { IconFont::Delete, 0xe872, "Delete" }, // delete
    IconEntry { IconFont::Undo, 0xe166, "Retract" }, // undo
    IconEntry { IconFont::Refresh, 0xe5d5, "Retry" }, // refresh
    IconEntry { IconFont::Search, 0xe8b6, "Search" }, // search
    IconEntry { IconFont::CheckBox, 0xe834, "Chosen" }, // check_box
    IconEntry { IconFont::CheckBoxBlank, 0xe835, "Not chosen" }, // check_box_outline_blank
    IconEntry { IconFont::Schedule, 0xe8b5, "Sending" }, // schedule
    IconEntry { IconFont::Error, 0xe000, "Not sent" }, // error
    IconEntry { IconFont::Done, 0xe876, "Sent" }, // done
    IconEntry { IconFont::DoneAll, 0xe877, "Delivered" }, // done_all
    IconEntry { IconFont::NewChat, 0xe0b7, "New chat" }, // chat
    IconEntry { IconFont::Menu, 0xe5d4, "Menu" }, // more_vert
    IconEntry { IconFont::PhoneConnected, 0xe2bf, "Phone connected" }, // cloud_done
    IconEntry { IconFont::PhoneNotConnected, 0xe2c1, "Phone not connected" }, // cloud_off
    IconEntry { IconFont::Muted, 0xe04f, "Muted" }, // volume_off
    IconEntry { IconFont::Emoji, 0xe24e, "Emoji" }, // insert_emoticon
    IconEntry { IconFont::Dismiss, 0xe5cd, "Close" }, // close
    IconEntry { IconFont::ScrollDown, 0xe5db, "Newest messages" }, // arrow_downward
    IconEntry { IconFont::Read, 0xe877, "Read" }, // done_all
    IconEntry { IconFont::RefreshQr, 0xe5d5, "Refresh QR" }, // refresh
    IconEntry { IconFont::Back, 0xe5c4, "Back" }, // arrow_back
    IconEntry { IconFont::Image, 0xe3f4, "Image" }, // image
    IconEntry { IconFont::Video, 0xe038, "Video" }, // play_circle_filled
    IconEntry { IconFont::ShowInFolder, 0xe2c8, "Show in folder" }, // folder_open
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
        qCInfo(lcPlatform).noquote() << u"Icon font not found: "_qs + QString::fromLatin1(systemFontFile);
        return false;
    }
    return true;
}

} // namespace vexora
