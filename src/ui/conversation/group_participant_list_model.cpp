/*
 * Serves a list of group participants to the screens as a flat Qt list model, one row per
 * participant in the given order. show replaces the whole list with a model reset. participantAt
 * gives C++ callers a row's participant, or null when the row is out of range.
 */
#include "conversation/group_participant_list_model.h"

#include "rules/info_panel_rules.h"

namespace vexora {

int GroupParticipantListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invalid root has children.
    return parent.isValid() ? 0 : static_cast<int>(participants_.size());
}

QVariant GroupParticipantListModel::data(const QModelIndex& index, int role) const
{
    // Indexes of another model, children and rows out of range all get an empty variant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const GroupParticipant& participant = participants_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return participant.name;
    case ProfileUrlRole:
        return participant.profileUrl.value_or(QString());
    case FirstLineRole:
        // Both lines come from display::participantLines, which is computed again for each role
        // read.
        return display::participantLines(participant).first;
    case SecondLineRole:
        return display::participantLines(participant).second;
    case IsAdminRole:
        return participant.isAdmin;
    case ClickableRole:
        return participant.inRoster;
    default:
        return {};
    }
}

QHash<int, QByteArray> GroupParticipantListModel::roleNames() const
{
    return {
        { NameRole, "name" },
        { ProfileUrlRole, "profileUrl" },
        { FirstLineRole, "firstLine" },
        { SecondLineRole, "secondLine" },
        { IsAdminRole, "isAdmin" },
        { ClickableRole, "clickable" },
    };
}

const GroupParticipant* GroupParticipantListModel::participantAt(int row) const
{
    // Bounds-checked; the pointer points into participants_ and lasts only until the next show.
    return row >= 0 && row < participants_.size() ? &participants_.at(row) : nullptr;
}

void GroupParticipantListModel::show(const QList<GroupParticipant>& participants)
{
    const bool countChanges = participants.size() != participants_.size();
    beginResetModel();
    participants_ = participants;
    endResetModel();
    // The reset already redraws the rows, so countChanged goes out only when the size differs.
    if (countChanges) {
        emit countChanged();
    }
}

} // namespace vexora
