#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// Every icon of the screens comes from one icon font: a meaning maps to the font's glyph and to
// the words a screen reader says for it. QML draws `IconFont.glyph(IconFont.Download)` in
// `IconFont.family`.
class IconFont : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
public:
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
    };
    Q_ENUM(Icon)

    using QObject::QObject;

    // The font's family name; the font is loaded by installIconFont().
    [[nodiscard]] static QString family();
    [[nodiscard]] static QString glyphFor(Icon icon);
    [[nodiscard]] static QString labelFor(Icon icon);

    Q_INVOKABLE [[nodiscard]] QString glyph(int icon) const;
    Q_INVOKABLE [[nodiscard]] QString label(int icon) const;
};

// Makes the icon font available to the application, from the system's font folder when the font
// database does not know it already. False when the font cannot be found.
bool installIconFont();

} // namespace vexora
