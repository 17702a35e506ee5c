/*
 * Shows contacts from MasterController::findContact as list rows, starting from the whole roster
 * (the empty query). Each registry convStream refreshes the rows. Without a search the roster is
 * fetched again; during a search the current rows are shown again unchanged. syncRows keys rows by
 * vxPin, and countChanged goes out only when the number of rows changes.
 */
#include "models/contact_list_model.h"

#include "model/conversation.h"
#include "rules/avatar.h"
#include "rules/window.h"
#include "session/master_controller.h"

#include <QColor>

namespace vexora {

ContactListModel::ContactListModel(QObject* parent)
    : SyncedListModel(parent)
    , shown_(MasterController::instance().findContact({}))
{
    // During a search, showing shown_ again keeps the found rows instead of running a new lookup.
    connect(&Conversation::registry(), &ConversationRegistry::convStream, this,
        [this] { show(searching_ ? shown_ : MasterController::instance().findContact({})); });
}

int ContactListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Contact& contact = shown_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return contact.name;
    case PinTextRole:
        // The pin goes to QML as decimal text, not as a number.
        return QString::number(contact.vxPin);
    case ProfileUrlRole:
        return display::getProperUrl(contact.profileUrl.value_or(QString()));
    case InitialsRole:
        return display::getInitials(contact.name, false);
    case AvatarColorRole:
        return QColor::fromRgba(display::avatarColor(contact.name));
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactListModel::roleNames() const
{
    return {
        { NameRole, "name" },
        { PinTextRole, "pinText" },
        { ProfileUrlRole, "profileUrl" },
        { InitialsRole, "initials" },
        { AvatarColorRole, "avatarColor" },
    };
}

void ContactListModel::setRouter(Router* router)
{
    if (router_ != router) {
        router_ = router;
        emit routerChanged();
    }
}

void ContactListModel::search(const QString& text)
{
    const auto query = display::searchQuery(text);
    // Text that searchQuery turns into no query ends the search and shows the whole roster through
    // the empty query.
    searching_ = query.has_value();
    show(MasterController::instance().findContact(query.value_or(QString())));
}

void ContactListModel::openConversation(int row)
{
    // Out-of-range rows and a missing router do nothing.
    if (row < 0 || row >= shown_.size() || !router_) {
        return;
    }
    // A copy rather than a reference into shown_, which may be synced again while the conversation
    // opens.
    const Contact contact = shown_.at(row);
    router_->openConversation(Conversation::findOrCreateContactBy(contact.vxPin, contact.name, contact.profileUrl));
}

void ContactListModel::show(const QList<Contact>& contacts)
{
    // Compared before syncRows changes shown_, since afterwards the two sizes are equal.
    const bool countChanges = contacts.size() != shown_.size();
    syncRows(shown_, contacts, [](const Contact& contact) { return contact.vxPin; });
    if (countChanges) {
        emit countChanged();
    }
}

} // namespace vexora
