/*
 * Text rules of the group info panel: the server line, the participant count, the two lines of a
 * participant row, and turning a participant's pin text into a number.
 */
#include "rules/info_panel_rules.h"

#include <algorithm>

namespace vexora::display {

QString serverLine(const QString& serverName, const QString& orgName)
{
    return orgName.isEmpty() ? serverName : serverName + u" | "_qs + orgName;
}

QString participantCountText(qsizetype count)
{
    return QString::number(count) + u" participants"_qs;
}

ParticipantLines participantLines(const GroupParticipant& participant)
{
    const QString pinText = participant.vxPin.value_or(QString());
    if (participant.inRoster) {
        return { participant.name, pinText };
    }
    // A stranger leads with the pin; with no pin the first line is empty.
    return { pinText, u"~"_qs + participant.name };
}

std::optional<qint64> parseParticipantPin(const QString& pinText)
{
    // The digit check turns away what toLongLong would take, such as a leading sign; ok still
    // matters, since digits past 9223372036854775807 overflow.
    const bool digitsOnly = !pinText.isEmpty()
        && std::all_of(pinText.cbegin(), pinText.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digitsOnly) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 pin = pinText.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(pin) : std::nullopt;
}

} // namespace vexora::display
