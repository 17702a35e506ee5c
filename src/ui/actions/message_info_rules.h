#pragma once

#include "conversation/message_marks.h"
#include "model/conversation.h"
#include "platform/icon_font.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace vexora {

// Which card the message info panel shows under the message.
enum class InfoCard : int { Single = 0, RecipientsLoading = 1, Recipients = 2 };

[[nodiscard]] InfoCard infoCard(bool isGroup, const Message& message);

struct RecipientRow {
    QString name;
    QString profileUrl;
    QString readText;
    QString deliveredText;
    friend bool operator==(const RecipientRow&, const RecipientRow&) = default;
};

// One row per recipient, in the phone's order and as the phone sent them (repeats included).
[[nodiscard]] QList<RecipientRow> recipientRows(
    const Message& message, const QTimeZone& zone = QTimeZone::systemTimeZone());

// The glyph and colour of a mark, from the icon font.
[[nodiscard]] IconFont::Icon markIcon(MessageMark mark);
[[nodiscard]] QColor markColor(MessageMark mark);
// The mark's glyph and spoken label; both empty for no mark.
[[nodiscard]] QString markGlyph(MessageMark mark);
[[nodiscard]] QString markLabel(MessageMark mark);

} // namespace vexora
