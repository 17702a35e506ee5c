#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace vexora {

// Whether downloaded photos and videos are what their tiles say, checked once per file on the
// thread pool (decoding a large file would hold the UI thread) and remembered for the process:
// a download's path is named by its checksum, so the bytes at a path never change.
class ContentChecks final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static ContentChecks& instance();

    // The answer once known; until then nothing, and the check runs (once) off the UI thread.
    [[nodiscard]] std::optional<bool> matches(const QString& path, int kind);
    // Logout: the answers name the files of the ended session; checks still running are dropped.
    void forget();

signals:
    // An answer arrived; tiles ask again.
    void checked();

private:
    QHash<QString, bool> answers_;
    QSet<QString> running_;
    quint64 generation_ = 0;
};

} // namespace vexora
