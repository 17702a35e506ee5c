/*
 * Backs the forward dialog: each row reuses the conversation list's row data, plus three tick-box
 * roles. show() replaces only the shown rows while selection_ keeps its ticks, so a choice
 * outlives any number of searches. toggle() ticks or unticks through ForwardSelection and drives
 * the limit banner. A refused tick shows the banner and starts limitWarningTimer_ to hide it;
 * setShowLimitWarning(false) stops that timer so a pending timeout does nothing later.
 */
#include "models/forward_list_model.h"

#include "models/conversation_list_model.h"
#include "platform/icon_font.h"
#include "rules/icons.h"
#include "rules/palette.h"
#include "shell/color_schemes.h"
#include "shell/shell_services.h"
#include "util/log.h"

#include <QColor>
#include <QDebug>

namespace vexora {

ForwardListModel::ForwardListModel(QObject* parent)
    : QAbstractListModel(parent)
    , shown_(Conversation::all())
{
    // Rows carry the colours of the set in use.
    connect(&ColorSchemes::instance(), &ColorSchemes::changed, this, [this] {
        // The empty-list check avoids reporting an invalid range, since index(-1) does not exist.
        if (rowCount() > 0) {
            emit dataChanged(index(0), index(rowCount() - 1));
        }
    });
}

int ForwardListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant ForwardListModel::data(const QModelIndex& index, int role) const
{
    // An index from another model, or one out of range, yields an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Conversation& conversation = *shown_.at(index.row());
    switch (role) {
    case TickedRole:
        return selection_.contains(conversation);
    case TickBoxGlyphRole:
        return icons::glyphFor(selection_.contains(conversation) ? icons::CheckBox : icons::CheckBoxBlank);
    case TickBoxColorRole:
        return selection_.contains(conversation) ? currentPalette().accent : currentPalette().textMuted;
    default:
        break;
    }
    // The rows draw without the highlight of the open conversation.
    return ConversationListModel::rowData(conversation, role, nullptr);
}

QHash<int, QByteArray> ForwardListModel::roleNames() const
{
    auto names = ConversationListModel::rowRoleNames();
    names.insert(TickedRole, "ticked");
    names.insert(TickBoxGlyphRole, "tickBoxGlyph");
    names.insert(TickBoxColorRole, "tickBoxColor");
    return names;
}

QStringList ForwardListModel::selectedUids() const
{
    QStringList uids;
    for (const ConversationPtr& chosen : selection_.selected()) {
        uids.append(chosen->uid);
    }
    return uids;
}

void ForwardListModel::search(const QString& text)
{
    // A blank search text restores the full list; any other text goes to the conversation search
    // as typed.
    if (text.trimmed().isEmpty()) {
        show(Conversation::all());
        return;
    }
    const auto found = Conversation::findConversation(text);
    qCInfo(lcUi).noquote() << QStringLiteral("Filtered conversation %1").arg(found.size());
    show(found);
}

void ForwardListModel::toggle(int row)
{
    // Clicks on rows outside the list are ignored.
    if (row < 0 || row >= shown_.size()) {
        return;
    }
    const ConversationPtr& conversation = shown_.at(row);
    if (selection_.contains(*conversation)) {
        selection_.untick(*conversation);
        // Unticking hides the banner once the count is back at or under the limit.
        if (selection_.size() <= ForwardSelection::limit) {
            setShowLimitWarning(false);
        }
    } else if (!selection_.tick(conversation)) {
        // A refused tick changes no row, so it returns before the row and selection signals. Only
        // the banner appears, and the scheduler hides it after limitWarningTime unless an untick
        // hides it first.
        setShowLimitWarning(true);
        limitWarningTimer_.startSingleShot(
            ShellServices::instance().scheduler(), limitWarningTime, [this] { setShowLimitWarning(false); });
        return;
    }
    emit dataChanged(index(row), index(row), { TickedRole, TickBoxGlyphRole, TickBoxColorRole });
    emit selectionChanged();
}

void ForwardListModel::show(const QList<ConversationPtr>& conversations)
{
    // The size comparison is made before the reset, so countChanged fires only when the number of
    // rows really differs.
    const bool countChanges = conversations.size() != shown_.size();
    beginResetModel();
    shown_ = conversations;
    endResetModel();
    if (countChanges) {
        emit countChanged();
    }
}

void ForwardListModel::setShowLimitWarning(bool shown)
{
    if (!shown) {
        limitWarningTimer_.stop();
    }
    if (showLimitWarning_ != shown) {
        showLimitWarning_ = shown;
        emit showLimitWarningChanged();
    }
}

} // namespace vexora
