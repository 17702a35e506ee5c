#pragma once

#include "model/conversation.h"

#include <QString>

#include <optional>

namespace vexora::display {

// "server | org", or the server alone when the organisation is empty.
[[nodiscard]] QString serverLine(const QString& serverName, const QString& orgName);

// "N participants", for one participant too: the panel has no singular form.
[[nodiscard]] QString participantCountText(qsizetype count);

// The two text lines of a participant row: roster contacts by name, strangers by pin with
// their name marked by "~".
struct ParticipantLines {
    QString first;
    QString second;
    friend bool operator==(const ParticipantLines&, const ParticipantLines&) = default;
};
[[nodiscard]] ParticipantLines participantLines(const GroupParticipant& participant);

// A participant's pin as the number a chat is found by: ASCII digits only, within 64 bits.
// Signs, blanks and other bases are not pins.
[[nodiscard]] std::optional<qint64> parseParticipantPin(const QString& pinText);

} // namespace vexora::display
