#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace vexora {

// How long a start waits on the running instance.
struct SingleInstanceWaits {
    // For each step of a hand-over: connecting, sending the request, seeing it read.
    std::chrono::milliseconds answer { 1000 };
    // Between two hand-over tries while the holder of the lock is not listening yet.
    std::chrono::milliseconds retryPause { 50 };
};

// One running application per user: a second start hands over to the first (which raises its
// window) and ends. The two meet on a local socket in a folder that only the user may use, never
// in a shared one where another user could take the name first. A lock file beside it decides
// which start is the one: only its holder removes a socket left by a crash and listens, so two
// starts at the same moment cannot remove each other's socket.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Start {
        // This process holds the lock (and answers later starts unless the socket failed).
        Primary,
        // A running instance was asked to come to the front; this one should end.
        HandedOver,
        // Neither: no private folder, or a holder of the lock that never answered. This run goes
        // on without noticing later starts and must not clean up after earlier ones.
        Unguarded,
    };

    using Waits = SingleInstanceWaits;

    // `folder`: where the socket and the lock live; empty means there is none.
    explicit SingleInstance(QString folder = defaultFolder(), Waits waits = {}, QObject* parent = nullptr);

    // Qt's runtime location: $XDG_RUNTIME_DIR, or else a folder of the user's own that Qt
    // creates closed to others and checks; empty when Qt finds none it can trust.
    [[nodiscard]] static QString defaultFolder();

    // Takes the lock and listens, or hands over to the holder of the lock. While the holder is
    // still starting (locked, not yet listening) the hand-over is tried again for `patience`.
    [[nodiscard]] Start start(std::chrono::milliseconds patience = std::chrono::seconds(5));

    [[nodiscard]] QString serverName() const;

signals:
    // A later start asked for the window.
    void activationRequested();

private:
    [[nodiscard]] bool handOver() const;
    void listen();

    QString folder_;
    Waits waits_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

// How the application starts: SingleInstance::start, and then, only when this process holds the
// lock (no other instance can be using the folder), deletes what a run that crashed left in the
// attachment folder. A start that hands over never touches the running instance's files.
[[nodiscard]] SingleInstance::Start startAsSingleInstance(SingleInstance& instance);

} // namespace vexora
