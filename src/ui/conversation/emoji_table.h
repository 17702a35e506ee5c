#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vexora {

struct EmojiGroup {
    QString name;
    QStringList emojis;
};

// Every fully-qualified emoji of Unicode's emoji list, by group, in Unicode's order; made at
// build time from emoji-test.txt.
[[nodiscard]] const QList<EmojiGroup>& emojiGroups();

} // namespace vexora
