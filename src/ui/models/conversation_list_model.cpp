/*
 * Lists conversations for the chats page and derives each row's texts, colours and ticks when
 * asked. It works from the Conversation and from the conversation open in MasterController. Rows
 * follow Conversation::all() or a search result through syncRows, keyed by the Conversation
 * pointer, with kSummaryRoles marked changed for rows that stay. A colour-scheme change repaints
 * every row. A change of the router's current conversation repaints only the roles that depend on
 * selection. openConversation and openNeighbour go through the router and open nothing while it is
 * unset.
 */
#include "models/conversation_list_model.h"

#include "rules/avatar.h"
#include "rules/list_row.h"
#include "rules/ticks.h"
#include "rules/time_texts.h"
#include "rules/window.h"
#include "session/master_controller.h"
#include "shell/color_schemes.h"
#include "shell/shell_services.h"
#include "util/clock.h"

#include <QColor>

#include <algorithm>

namespace vexora {

namespace {

// Everything a row draws except what a conversation never changes (its uid and kind).
const QList<int> kSummaryRoles { Qt::DisplayRole, ConversationListModel::NameRole,
    ConversationListModel::ProfileUrlRole, ConversationListModel::InitialsRole, ConversationListModel::AvatarColorRole,
    ConversationListModel::TimeTextRole, ConversationListModel::SubtitleKindRole,
    ConversationListModel::SubtitleTextRole, ConversationListModel::SubtitleItalicRole,
    ConversationListModel::FileIconRole, ConversationListModel::TickKindRole, ConversationListModel::IsMuteRole,
    ConversationListModel::UnreadCountRole, ConversationListModel::UnreadVisibleRole,
    ConversationListModel::IsSelectedRole, ConversationListModel::AccessibleNameRole,
    ConversationListModel::TickGlyphRole, ConversationListModel::TickColorRole, ConversationListModel::FileGlyphRole,
    ConversationListModel::SecondaryColorRole, ConversationListModel::SubtitleWeightRole,
    ConversationListModel::RowColorRole, ConversationListModel::HoverColorRole };

// Only "image" and "video" get their own glyph; any other non-empty name gets the generic file
// glyph, and an empty name none.
QString fileGlyph(const QString& fileIcon)
{
    if (fileIcon.isEmpty()) {
        return {};
    }
    if (fileIcon == u"image"_qs) {
        return icons::glyphFor(icons::Image);
    }
    return icons::glyphFor(fileIcon == u"video"_qs ? icons::Video : icons::File);
}

bool isOpen(const Conversation& conversation, const Conversation* open)
{
    // Matched by uid; when no conversation is open, no row counts as open.
    return open != nullptr && open->uid == conversation.uid;
}

display::RowLook rowLook(const Conversation& conversation, const Conversation* open)
{
    // Depends both on whether the row is open and on its subtitle kind, so it changes with either.
    return display::conversationRowLook(isOpen(conversation, open), display::generateSubtitle(conversation).kind);
}

} // namespace

ConversationListModel::ConversationListModel(QObject* parent)
    : SyncedListModel(parent)
    , shown_(Conversation::all())
{
    // The registry tells the changes of a step once, after the step.
    connect(&Conversation::registry(), &ConversationRegistry::convStream, this, [this] { show(Conversation::all()); });
    // Rows carry the colours of the set in use.
    connect(&ColorSchemes::instance(), &ColorSchemes::changed, this, [this] {
        // With no rows index(0) would be invalid. An empty roles list marks every role changed.
        if (rowCount() > 0) {
            emit dataChanged(index(0), index(rowCount() - 1));
        }
    });
}

int ConversationListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant ConversationListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    // The open conversation is read on every call, so selection looks are never cached.
    return rowData(*shown_.at(index.row()), role, MasterController::instance().currentConversation.get());
}

// Each subtitle role calls generateSubtitle again, so a repaint of one row computes the subtitle
// once per role it asks for.
QVariant ConversationListModel::rowData(const Conversation& conversation, int role, const Conversation* open)
{
    switch (role) {
    case UidRole:
        return conversation.uid;
    case Qt::DisplayRole:
    case NameRole:
        return conversation.name;
    case IsGroupRole:
        return conversation.isGroup;
    case ProfileUrlRole:
        return display::getProperUrl(conversation.profileUrl.value_or(QString()));
    case InitialsRole:
        return display::getInitials(conversation.name, conversation.isGroup);
    case AvatarColorRole:
        return QColor::fromRgba(display::avatarColor(conversation.name));
    case TimeTextRole:
        // Relative to the scheduler's clock at the moment of the call.
        return display::timestampToLastSeen(conversation.lastUpdateTime, ShellServices::instance().scheduler().nowMs());
    case SubtitleKindRole:
        return display::subtitleKindName(display::generateSubtitle(conversation).kind);
    case SubtitleTextRole:
        return display::generateSubtitle(conversation).text;
    case SubtitleItalicRole:
        return display::generateSubtitle(conversation).italic;
    case FileIconRole:
        return display::generateSubtitle(conversation).fileIcon;
    case TickKindRole:
        return markName(display::generateSubtitle(conversation).tick);
    case TickGlyphRole:
        return markGlyph(display::generateSubtitle(conversation).tick);
    case TickColorRole:
        return markColor(display::generateSubtitle(conversation).tick);
    case FileGlyphRole:
        return fileGlyph(display::generateSubtitle(conversation).fileIcon);
    case SecondaryColorRole:
        return rowLook(conversation, open).secondary;
    case SubtitleWeightRole:
        return rowLook(conversation, open).subtitleWeight;
    case RowColorRole:
        return rowLook(conversation, open).ground;
    case HoverColorRole:
        return rowLook(conversation, open).hoverGround;
    case IsMuteRole:
        return conversation.isMute;
    case UnreadCountRole:
        return conversation.unreadCount;
    case UnreadVisibleRole:
        return display::unreadBadgeVisible(conversation, open);
    case IsSelectedRole:
        return isOpen(conversation, open);
    case AccessibleNameRole:
        // Built from the same subtitle text and time text that the row shows.
        return display::conversationAccessibleName(conversation, display::generateSubtitle(conversation).text,
            display::timestampToLastSeen(conversation.lastUpdateTime, ShellServices::instance().scheduler().nowMs()));
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    // Returns the same table as the static rowRoleNames.
    return rowRoleNames();
}

QHash<int, QByteArray> ConversationListModel::rowRoleNames()
{
    return {
        { UidRole, "uid" },
        { NameRole, "name" },
        { IsGroupRole, "isGroup" },
        { ProfileUrlRole, "profileUrl" },
        { InitialsRole, "initials" },
        { AvatarColorRole, "avatarColor" },
        { TimeTextRole, "timeText" },
        { SubtitleKindRole, "subtitleKind" },
        { SubtitleTextRole, "subtitleText" },
        { SubtitleItalicRole, "subtitleItalic" },
        { FileIconRole, "fileIcon" },
        { TickKindRole, "tickKind" },
        { IsMuteRole, "isMute" },
        { UnreadCountRole, "unreadCount" },
        { UnreadVisibleRole, "unreadVisible" },
        { IsSelectedRole, "isSelected" },
        { AccessibleNameRole, "accessibleName" },
        { TickGlyphRole, "tickGlyph" },
        { TickColorRole, "tickColor" },
        { FileGlyphRole, "fileGlyph" },
        { SecondaryColorRole, "secondaryColor" },
        { SubtitleWeightRole, "subtitleWeight" },
        { RowColorRole, "rowColor" },
        { HoverColorRole, "hoverColor" },
    };
}

void ConversationListModel::setRouter(Router* router)
{
    if (router_ == router) {
        return;
    }
    // Only one router's signal is followed at a time; the previous router's connections are cut
    // first.
    if (router_) {
        disconnect(router_, nullptr, this, nullptr);
    }
    router_ = router;
    if (router_) {
        // A selection change repaints only the roles that depend on the open conversation.
        connect(router_, &Router::currentConversationChanged, this, &ConversationListModel::refreshSelection);
    }
    emit routerChanged();
}

ConversationPtr ConversationListModel::conversationAt(int row) const
{
    // An out-of-range row gives null, which openConversation ignores.
    return row >= 0 && row < shown_.size() ? shown_.at(row) : nullptr;
}

void ConversationListModel::search(const QString& text)
{
    const auto query = display::searchQuery(text);
    // Without a query all conversations are shown again. The next convStream also replaces the
    // rows with Conversation::all(), search or not.
    show(query ? Conversation::findConversation(*query) : Conversation::all());
}

void ConversationListModel::openConversation(int row)
{
    const ConversationPtr conversation = conversationAt(row);
    if (conversation && router_) {
        router_->openConversation(conversation);
    }
}

void ConversationListModel::openNeighbour(int step)
{
    if (shown_.isEmpty()) {
        return;
    }
    const Conversation* open = MasterController::instance().currentConversation.get();
    // Looks for the open conversation among the shown rows by pointer.
    const auto current = std::find_if(
        shown_.cbegin(), shown_.cend(), [open](const ConversationPtr& row) { return row.get() == open; });
    if (current == shown_.cend()) {
        // If no shown row is open, the first row opens, whatever the step.
        openConversation(0);
        return;
    }
    const qsizetype from = std::distance(shown_.cbegin(), current);
    // Clamped at both ends. With 5 rows, from row 3 a step of +4 gives row 4, and a step of -1 on
    // row 0 stays at 0 and opens nothing.
    const qsizetype to = std::clamp<qsizetype>(from + step, 0, shown_.size() - 1);
    if (to != from) {
        openConversation(static_cast<int>(to));
    }
}

void ConversationListModel::clear()
{
    // Empties the rows through the same sync, so countChanged goes out when there were rows.
    show({});
}

void ConversationListModel::show(const QList<ConversationPtr>& conversations)
{
    const bool countChanges = conversations.size() != shown_.size();
    syncRows(
        shown_, conversations, [](const ConversationPtr& conversation) { return conversation.get(); }, kSummaryRoles);
    if (countChanges) {
        emit countChanged();
    }
}

void ConversationListModel::refreshSelection()
{
    if (!shown_.isEmpty()) {
        // Only these roles read the open conversation, so names and subtitles are not redrawn.
        emit dataChanged(index(0), index(rowCount() - 1),
            { UnreadVisibleRole, IsSelectedRole, SecondaryColorRole, SubtitleWeightRole, RowColorRole,
                HoverColorRole });
    }
}

} // namespace vexora
