#pragma once

#include "model/contact.h"
#include "models/synced_list_model.h"
#include "shell/router.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The contacts page's list: the roster, or the contacts a search found.
class ContactListModel : public SyncedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(vexora::Router* router READ router WRITE setRouter NOTIFY routerChanged)
public:
    enum Role : int {
        NameRole = Qt::UserRole + 1,
        PinTextRole,
        ProfileUrlRole,
        InitialsRole,
        AvatarColorRole,
    };

    explicit ContactListModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] Router* router() const { return router_; }
    void setRouter(Router* router);

    Q_INVOKABLE void search(const QString& text);
    // Opens the chat with the contact of this row, creating it without messages when needed.
    Q_INVOKABLE void openConversation(int row);

signals:
    void countChanged();
    void routerChanged();

private:
    void show(const QList<Contact>& contacts);

    // Without a search the page follows the roster itself, which the phone keeps refreshing.
    bool searching_ = false;
    QList<Contact> shown_;
    QPointer<Router> router_;
};

} // namespace vexora
