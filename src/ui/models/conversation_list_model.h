#pragma once

#include "model/conversation.h"
#include "models/synced_list_model.h"
#include "shell/router.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The master page's list: `Conversation::all()`, or the result of a search until the next list
// event. Each row carries everything the row draws, already decided.
class ConversationListModel : public SyncedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(vexora::Router* router READ router WRITE setRouter NOTIFY routerChanged)
public:
    enum Role : int {
        UidRole = Qt::UserRole + 1,
        NameRole,
        IsGroupRole,
        ProfileUrlRole,
        InitialsRole,
        AvatarColorRole,
        TimeTextRole,
        SubtitleKindRole,
        SubtitleTextRole,
        SubtitleItalicRole,
        FileIconRole,
        TickKindRole,
        IsMuteRole,
        UnreadCountRole,
        UnreadVisibleRole,
        IsSelectedRole,
        AccessibleNameRole,
        TickGlyphRole,
        TickColorRole,
        FileGlyphRole,
        SecondaryColorRole,
        SubtitleWeightRole,
        RowColorRole,
        HoverColorRole,
    };

    explicit ConversationListModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] Router* router() const { return router_; }
    void setRouter(Router* router);
    [[nodiscard]] ConversationPtr conversationAt(int row) const;
    // What a row of `conversation` shows under `role`, with `open` the conversation on screen.
    [[nodiscard]] static QVariant rowData(const Conversation& conversation, int role, const Conversation* open);
    [[nodiscard]] static QHash<int, QByteArray> rowRoleNames();

    Q_INVOKABLE void search(const QString& text);
    Q_INVOKABLE void openConversation(int row);
    // Opens the conversation `step` rows below the open one (above for a negative step), staying
    // within the list; with none open, the first one.
    Q_INVOKABLE void openNeighbour(int step);
    // Logout empties the list before the registry goes.
    Q_INVOKABLE void clear();

signals:
    void countChanged();
    void routerChanged();

private:
    void show(const QList<ConversationPtr>& conversations);
    void refreshSelection();

    QList<ConversationPtr> shown_;
    QPointer<Router> router_;
};

} // namespace vexora
