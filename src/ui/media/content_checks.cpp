/*
 * Remembers, per path and kind, whether a downloaded file's content matches its kind. matches
 * answers from the cache or starts a single check on the object's own pool, and checked announces
 * each answer. forget raises a generation, so any answer still coming is dropped.
 */
#include "media/content_checks.h"

#include "media/open_safety.h"
#include "util/log.h"

#include <QThreadPool>

namespace vexora {

std::unique_ptr<ContentChecks> ContentChecks::makeInert()
{
    qCInfo(lcUi, "ContentChecks used before it was installed");
    return std::make_unique<ContentChecks>();
}

std::optional<bool> ContentChecks::matches(const QString& path, int kind)
{
    // The kind is part of the key, so one path checked as two kinds keeps two separate answers.
    const QString key = QString::number(kind) + u':' + path;
    if (const auto answer = answers_.constFind(key); answer != answers_.cend()) {
        return *answer;
    }
    // running_ stops a second request for the same key from starting a duplicate check.
    if (!running_.contains(key)) {
        running_.insert(key);
        pool_.start([this, key, path, kind, generation = generation_] {
            const bool matching = contentMatchesKind(path, kind);
            QMetaObject::invokeMethod(this, [this, key, matching, generation] {
                if (generation != generation_) {
                    return; // asked before a logout
                }
                running_.remove(key);
                answers_.insert(key, matching);
                emit checked();
            });
        });
    }
    return std::nullopt;
}

void ContentChecks::forget()
{
    ++generation_;
    answers_.clear();
    running_.clear();
}

} // namespace vexora
