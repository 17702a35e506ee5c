#pragma once

#include <QObject>
#include <QString>

namespace vexora::icons {
Q_NAMESPACE

// Every icon of the screens comes from one icon font: a meaning maps to the font's glyph and to
// the words a screen reader says for it. Rules choose an icon by meaning; the platform's
// `IconFont` loads the font and hands the same table to QML (`IconFont.glyph(IconFont.Download)`).
enum Icon {
    File,
    PlayCircle,
    PlayCircleOutline,
    AudioTrack,
    PdfDocument,
    Document,
    Presentation,
    Spreadsheet,
    Package,
    MusicNote,
    Close,
    Download,
    Upload,
    Send,
    Photo,
    AttachFile,
    WindowClose,
    ArrowDropDown,
    Info,
    Reply,
    Forward,
    Delete,
    Undo,
    Refresh,
    Search,
    CheckBox,
    CheckBoxBlank,
    Schedule,
    Error,
    Done,
    DoneAll,
    NewChat,
    Menu,
    PhoneConnected,
    PhoneNotConnected,
    Muted,
    Emoji,
    Dismiss,
    ScrollDown,
    Read,
    RefreshQr,
    Back,
    Image,
    Video,
    ShowInFolder,
    OlderMatch,
    NewerMatch,
    CloseFind,
    SaveAs,
    OpenExternally,
    CopyImage,
    PreviousPhoto,
    NextPhoto,
};
Q_ENUM_NS(Icon)

// The glyph of the icon font that draws `icon` (empty for a value outside the table).
[[nodiscard]] QString glyphFor(Icon icon);
// What a screen reader says for `icon`.
[[nodiscard]] QString labelFor(Icon icon);

} // namespace vexora::icons
