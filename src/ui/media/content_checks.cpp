#include "media/content_checks.h"

#include "rules/open_safety.h"

#include <QThreadPool>

namespace vexora {

ContentChecks& ContentChecks::instance()
{
    static ContentChecks checks;
    return checks;
}

std::optional<bool> ContentChecks::matches(const QString& path, int kind)
{
    const QString key = QString::number(kind) + u':' + path;
    if (const auto answer = answers_.constFind(key); answer != answers_.cend()) {
        return *answer;
    }
    if (!running_.contains(key)) {
        running_.insert(key);
        QThreadPool::globalInstance()->start([this, key, path, kind, generation = generation_] {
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
