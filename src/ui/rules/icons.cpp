#include "rules/icons.h"

#include <array>

namespace vexora::icons {

namespace {

struct IconEntry {
    Icon icon;
    char16_t codepoint; // the font's private-use code point of the glyph
    const char* label;
};

// Code points as the font's own table names them (file, play_circle_filled, ...).
constexpr std::array iconTable {
    IconEntry { Icon::File, 0xe24d, "File" }, // insert_drive_file
    IconEntry { Icon::PlayCircle, 0xe038, "Video" }, // play_circle_filled
    IconEntry { Icon::PlayCircleOutline, 0xe039, "Play" }, // play_circle_outline
    IconEntry { Icon::AudioTrack, 0xe3a1, "Audio" }, // audiotrack
    IconEntry { Icon::PdfDocument, 0xe415, "PDF document" }, // picture_as_pdf
    IconEntry { Icon::Document, 0xe873, "Document" }, // description
    IconEntry { Icon::Presentation, 0xe41b, "Presentation" }, // slideshow
    IconEntry { Icon::Spreadsheet, 0xe265, "Spreadsheet" }, // table_chart
    IconEntry { Icon::Package, 0xe149, "Archive" }, // archive
    IconEntry { Icon::MusicNote, 0xe405, "Audio file" }, // music_note
    IconEntry { Icon::Close, 0xe5cd, "Stop download" }, // close
    IconEntry { Icon::Download, 0xe2c4, "Download" }, // file_download
    IconEntry { Icon::Upload, 0xe2c6, "Upload" }, // file_upload
    IconEntry { Icon::Send, 0xe163, "Send" }, // send
    IconEntry { Icon::Photo, 0xe410, "Photo" }, // photo
    IconEntry { Icon::AttachFile, 0xe226, "Attach" }, // attach_file
    IconEntry { Icon::WindowClose, 0xe5cd, "Cancel" }, // close
    IconEntry { Icon::ArrowDropDown, 0xe5c5, "Message actions" }, // arrow_drop_down
    IconEntry { Icon::Info, 0xe88e, "Message info" }, // info
    IconEntry { Icon::Reply, 0xe15e, "Reply" }, // reply
    IconEntry { Icon::Forward, 0xe154, "Forward" }, // forward
    IconEntry { Icon::Delete, 0xe872, "Delete" }, // delete
    IconEntry { Icon::Undo, 0xe166, "Retract" }, // undo
    IconEntry { Icon::Refresh, 0xe5d5, "Retry" }, // refresh
    IconEntry { Icon::Search, 0xe8b6, "Search" }, // search
    IconEntry { Icon::CheckBox, 0xe834, "Chosen" }, // check_box
    IconEntry { Icon::CheckBoxBlank, 0xe835, "Not chosen" }, // check_box_outline_blank
    IconEntry { Icon::Schedule, 0xe8b5, "Sending" }, // schedule
    IconEntry { Icon::Error, 0xe000, "Not sent" }, // error
    IconEntry { Icon::Done, 0xe876, "Sent" }, // done
    IconEntry { Icon::DoneAll, 0xe877, "Delivered" }, // done_all
    IconEntry { Icon::NewChat, 0xe0b7, "New chat" }, // chat
    IconEntry { Icon::Menu, 0xe5d4, "Menu" }, // more_vert
    IconEntry { Icon::PhoneConnected, 0xe2bf, "Phone connected" }, // cloud_done
    IconEntry { Icon::PhoneNotConnected, 0xe2c1, "Phone not connected" }, // cloud_off
    IconEntry { Icon::Muted, 0xe04f, "Muted" }, // volume_off
    IconEntry { Icon::Emoji, 0xe24e, "Emoji" }, // insert_emoticon
    IconEntry { Icon::Dismiss, 0xe5cd, "Close" }, // close
    IconEntry { Icon::ScrollDown, 0xe5db, "Newest messages" }, // arrow_downward
    IconEntry { Icon::Read, 0xe877, "Read" }, // done_all
    IconEntry { Icon::RefreshQr, 0xe5d5, "Refresh QR" }, // refresh
    IconEntry { Icon::Back, 0xe5c4, "Back" }, // arrow_back
    IconEntry { Icon::Image, 0xe3f4, "Image" }, // image
    IconEntry { Icon::Video, 0xe038, "Video" }, // play_circle_filled
    IconEntry { Icon::ShowInFolder, 0xe2c8, "Show in folder" }, // folder_open
    // Older messages stand higher in the list: the older match is up.
    IconEntry { Icon::OlderMatch, 0xe316, "Older match" }, // keyboard_arrow_up
    IconEntry { Icon::NewerMatch, 0xe313, "Newer match" }, // keyboard_arrow_down
    IconEntry { Icon::CloseFind, 0xe5cd, "Close search" }, // close
    IconEntry { Icon::SaveAs, 0xe171, "Save as" }, // save_alt
    IconEntry { Icon::OpenExternally, 0xe89e, "Open with default application" }, // open_in_new
    IconEntry { Icon::CopyImage, 0xe14d, "Copy image" }, // content_copy
    IconEntry { Icon::PreviousPhoto, 0xe5cb, "Previous photo" }, // chevron_left
    IconEntry { Icon::NextPhoto, 0xe5cc, "Next photo" }, // chevron_right
};

const IconEntry* find(Icon icon)
{
    for (const auto& entry : iconTable) {
        if (entry.icon == icon) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

QString glyphFor(Icon icon)
{
    const IconEntry* entry = find(icon);
    return entry ? QString(QChar(entry->codepoint)) : QString();
}

QString labelFor(Icon icon)
{
    const IconEntry* entry = find(icon);
    return entry ? QString::fromLatin1(entry->label) : QString();
}

} // namespace vexora::icons
