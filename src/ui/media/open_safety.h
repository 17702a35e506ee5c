#pragma once

#include <QByteArray>
#include <QString>

namespace vexora {

// What a downloaded file must prove before the desktop is asked to open it: a photo or video
// tile stands for bytes of that kind, and a file that can start a program is opened only after
// the user has been told so.

// The warning shown before such a file is handed to the desktop's default application.
[[nodiscard]] QString runRiskWarning();

// True when the last extension of `name`, or any extension hidden before it ("x.exe.jpg"), is one
// that desktops run, install or launch (programs, scripts, installers, launchers, macro documents).
[[nodiscard]] bool hasRunnableExtension(const QString& name);

// True when the first bytes of a file are a program (ELF, PE "MZ", Mach-O), a script ("#!") or a
// desktop launcher ("[Desktop Entry]" line).
[[nodiscard]] bool hasRunnableHead(const QByteArray& head);

// How many bytes of a file hasRunnableHead needs to see.
inline constexpr qint64 runnableHeadBytes = 4096;

// True when opening the file at `path` could run a program: by its name on disk, by the name the
// sender gave it, by its first bytes, or by an executable permission bit. A file that cannot be
// read counts as runnable.
[[nodiscard]] bool mayRunPrograms(const QString& path, const QString& senderName);

// True when the file at `path` really is of the tile's visual kind: a photo an image reader can
// decode (never a scalable drawing, which a viewer may script), a video whose content says
// video/*. Other kinds are never visual. Reads the file: run it off the UI thread.
[[nodiscard]] bool contentMatchesKind(const QString& path, int kind);

} // namespace vexora
