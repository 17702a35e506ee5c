#pragma once

#include "model/conversation.h"
#include "rules/ticks.h"

#include <QColor>
#include <QList>
#include <QLocale>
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
[[nodiscard]] QList<RecipientRow> recipientRows(const Message& message,
    const QTimeZone& zone = QTimeZone::systemTimeZone(), const QLocale& locale = QLocale::system());

} // namespace vexora
