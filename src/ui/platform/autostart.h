#pragma once

#include <QString>

namespace vexora {

// Starting with the desktop session: an XDG autostart entry, "vexora-desktop.desktop" in the
// user's autostart folder, that starts the program hidden in the tray. The entry itself is the
// setting, so that removing it with the desktop's own tools turns it off here too.
class Autostart {
public:
    // `folder` is the autostart folder ("autostart" in the user's configuration folder for
    // main); `program` the executable the entry starts. Without a folder it is never on and
    // cannot be turned on.
    Autostart(QString folder = {}, QString program = {});

    [[nodiscard]] static QString defaultFolder();
    [[nodiscard]] QString entryPath() const;

    [[nodiscard]] bool enabled() const;
    // Writes or removes the entry; false, with one log line, when the folder refused.
    bool setEnabled(bool enabled) const;

    // The entry's text for `program`.
    [[nodiscard]] static QByteArray entryText(const QString& program);
    // `program` as the first word of a desktop entry's Exec key: quoted where it holds a
    // character the key reserves, with the escapes the key and the file's strings need.
    [[nodiscard]] static QString execProgram(const QString& program);

private:
    QString folder_;
    QString program_;
};

} // namespace vexora
