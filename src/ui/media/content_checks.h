#pragma once

#include "util/installed.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <optional>

namespace vexora {

// Whether downloaded photos and videos are what their tiles say, checked once per file on the
// thread pool (decoding a large file would hold the UI thread) and remembered for the process:
// a download's path is named by its checksum, so the bytes at a path never change.
class ContentChecks final : public QObject, public Installable<ContentChecks> {
    Q_OBJECT
public:
    // The answer once known; until then nothing, and the check runs (once) off the UI thread.
    [[nodiscard]] std::optional<bool> matches(const QString& path, int kind);
    // Logout: the answers name the files of the ended session; checks still running are dropped.
    void forget();

signals:
    // An answer arrived; tiles ask again.
    void checked();

private:
    friend class Installable<ContentChecks>;
    static std::unique_ptr<ContentChecks> makeInert();

    // Its own pool, not the global one: destroying it waits for the checks still running, which
    // report back to this object.
    QThreadPool pool_;
    QHash<QString, bool> answers_;
    QSet<QString> running_;
    quint64 generation_ = 0;
};

} // namespace vexora
