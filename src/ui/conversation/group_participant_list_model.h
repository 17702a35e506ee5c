#pragma once

#include "model/conversation.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The participant rows of the group information panel, in the order the phone gave them.
class GroupParticipantListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the information panel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role : int {
        NameRole = Qt::UserRole + 1,
        ProfileUrlRole,
        FirstLineRole,
        SecondLineRole,
        IsAdminRole,
        // Only roster contacts open a chat.
        ClickableRole,
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] const GroupParticipant* participantAt(int row) const;
    void show(const QList<GroupParticipant>& participants);

signals:
    void countChanged();

private:
    QList<GroupParticipant> participants_;
};

} // namespace vexora
