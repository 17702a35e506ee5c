#include "conversation/message_list_model.h"

#include "conversation/detail_page_logic.h"
#include "rules/bubble_layout.h"
#include "rules/file_bubble.h"
#include "rules/message_info_rules.h"
#include "rules/message_menu.h"
#include "rules/ticks.h"
#include "rules/time_texts.h"
#include "util/auto_link.h"

#include <algorithm>

namespace vexora {

namespace {

QVariantList menuEntriesOf(const Message& message)
{
    QVariantList entries;
    for (const MessageMenuEntry& entry : messageMenu(message)) {
        entries.append(QVariantMap { { u"label"_qs, entry.label }, { u"value"_qs, static_cast<int>(entry.action) } });
    }
    return entries;
}

using ItemKind = DetailPageLogic::ItemKind;

bool isBubble(ItemKind kind)
{
    return kind == ItemKind::Received || kind == ItemKind::Sent;
}

bool isCard(ItemKind kind)
{
    return kind == ItemKind::UnreadRow || kind == ItemKind::Status;
}

// The unread divider is a white box with small corners on a band of white at 40 % across the
// list; a status card is pale yellow or blue by its type, with rounder corners and no band.
// Other rows have no card.
struct CardLook {
    QColor color;
    qreal radius = 0;
    QColor strip = QColor(Qt::transparent);
};

CardLook cardLook(const Message& message)
{
    switch (DetailPageLogic::itemKind(message)) {
    case ItemKind::UnreadRow:
        return { QColor(Qt::white), 4, QColor::fromRgbF(1, 1, 1, 0.4f) };
    case ItemKind::Status:
        return { QColor::fromRgba(statusCardColor(message.type)), 8, QColor(Qt::transparent) };
    default:
        return {};
    }
}

// A withdrawn message's notice is grey; any other text near-black.
QColor messageTextColor(bool withdrawn)
{
    return withdrawn ? QColor(0x80, 0x80, 0x80) : QColor(0x21, 0x21, 0x21);
}

} // namespace

MessageListModel::MessageListModel(ConversationPtr conversation, QObject* parent)
    : QAbstractListModel(parent)
    , conversation_(std::move(conversation))
    , shown_(currentRows())
{
    connect(conversation_.get(), &Conversation::stream, this, &MessageListModel::refresh);
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.ids.size());
}

QFont MessageListModel::bubbleFont()
{
    QFont font(u"Noto Sans"_qs);
    font.setPixelSize(14);
    return font;
}

MessagePtr MessageListModel::messageAt(int row) const
{
    return shown_.messages.value(row);
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    const MessagePtr message = index.isValid() ? messageAt(index.row()) : nullptr;
    if (!message) {
        return {};
    }
    const QString text
        = message->isFile ? message->fileData.value_or(vexora::FileData {}).caption.value_or(QString()) : message->text;
    switch (role) {
    case KindRole:
        return static_cast<int>(DetailPageLogic::itemKind(*message));
    case TextRole:
        return textLayout(*message, text).shownText;
    case LinkedTextRole:
        return toLinkedHtml(generateElements(textLayout(*message, text).shownText));
    case TimeOnOwnLineRole:
        return textLayout(*message, text).timeOnOwnLine;
    case ShowsTileRole:
        return fileBubbleParts(*message).showsTile;
    case ShowsTextRole:
        return fileBubbleParts(*message).showsText;
    case TimeRowRole:
        return fileBubbleParts(*message).timeRow;
    case TimeHiddenRole:
        return fileBubbleParts(*message).timeHidden;
    case CardTextRole: // the unread divider and status cards show their text as it is
        return message->isStatus ? message->text : QString();
    case TimeTextRole:
        return bubbleTimeText(message->creationTime);
    case PendingMarkRole:
        return static_cast<int>(pendingMark(*message));
    case TickRole:
        return static_cast<int>(deliveryTick(*message));
    case IsReceivedRole:
        return message->isReceived;
    case IsFileRole:
        return message->isFile;
    case IsWithdrawnRole:
        return message->type == Message::WithdrawnType;
    case ShowsYouRole:
        return !message->isReceived && message->isGroupMessage;
    case SenderNameRole: // group messages only name their sender
        return message->isGroupMessage ? splitSenderName(message->senderName).at(0) : QString();
    case SenderNicknameRole:
        return message->isGroupMessage ? splitSenderName(message->senderName).at(1) : QString();
    case HasQuoteRole:
        return message->quotedMessage != nullptr;
    case QuoteSenderRole:
        return message->quotedMessage ? message->quotedMessage->senderName : QString();
    case QuoteTextRole:
        return message->quotedMessage ? getTextMessage(*message->quotedMessage) : QString();
    case QuoteWidthRole:
        return message->quotedMessage ? quoteBoxWidth(message->text, bubbleFont(), bubbleTextWidth_) : 0.0;
    case IsBubbleRole:
        return isBubble(DetailPageLogic::itemKind(*message));
    case IsCardRole:
        return isCard(DetailPageLogic::itemKind(*message));
    case CardColorRole:
        return cardLook(*message).color;
    case CardRadiusRole:
        return cardLook(*message).radius;
    case CardStripColorRole:
        return cardLook(*message).strip;
    case TextColorRole:
        return messageTextColor(message->type == Message::WithdrawnType);
    case HighlightedRole:
        return index.row() == highlighted_;
    case HoverActionsRole:
        return showsHoverActions(*message);
    case GlobalIdRole:
        return message->globalID;
    case MenuEntriesRole:
        return menuEntriesOf(*message);
    case MenuEnabledRole:
        return messageMenuEnabled(*message);
    case PendingGlyphRole:
        return markGlyph(pendingMark(*message));
    case PendingColorRole:
        return markColor(pendingMark(*message));
    case TickGlyphRole:
        return markGlyph(deliveryTick(*message));
    case TickColorRole:
        return markColor(deliveryTick(*message));
    case SenderColorRole:
        return message->isGroupMessage ? senderColor(message->senderName) : QColor();
    case QuoteSenderColorRole:
        return message->quotedMessage ? senderColor(message->quotedMessage->senderName) : QColor();
    case BubbleColorRole:
        return bubbleColor(message->isReceived, index.row() == highlighted_);
    case BubbleMinWidthRole:
        return bubbleMinimumWidth(message->isReceived);
    case TextWidthRole:
        return textWidth(*message);
    case TimeAtLeftRole: // a right-to-left paragraph ends, trailer and all, on the left
        return text.isRightToLeft();
    case AccessibleTextRole:
        return accessibleText(*message, conversation_->name);
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {
        { KindRole, "kind" },
        { TextRole, "shownText" },
        { LinkedTextRole, "linkedText" },
        { TimeOnOwnLineRole, "timeOnOwnLine" },
        { TimeTextRole, "timeText" },
        { CardTextRole, "cardText" },
        { PendingMarkRole, "pendingMark" },
        { TickRole, "tick" },
        { IsReceivedRole, "isReceived" },
        { IsFileRole, "isFile" },
        { IsWithdrawnRole, "isWithdrawn" },
        { ShowsYouRole, "showsYou" },
        { SenderNameRole, "senderName" },
        { SenderNicknameRole, "senderNickname" },
        { HasQuoteRole, "hasQuote" },
        { QuoteSenderRole, "quoteSender" },
        { QuoteTextRole, "quoteText" },
        { QuoteWidthRole, "quoteWidth" },
        { CardColorRole, "cardColor" },
        { HighlightedRole, "highlighted" },
        { HoverActionsRole, "hoverActions" },
        { GlobalIdRole, "globalId" },
        { ShowsTileRole, "showsTile" },
        { ShowsTextRole, "showsText" },
        { TimeRowRole, "timeRow" },
        { TimeHiddenRole, "timeHidden" },
        { MenuEntriesRole, "menuEntries" },
        { MenuEnabledRole, "menuEnabled" },
        { PendingGlyphRole, "pendingGlyph" },
        { PendingColorRole, "pendingColor" },
        { TickGlyphRole, "tickGlyph" },
        { TickColorRole, "tickColor" },
        { SenderColorRole, "senderColor" },
        { QuoteSenderColorRole, "quoteSenderColor" },
        { BubbleColorRole, "bubbleColor" },
        { BubbleMinWidthRole, "bubbleMinWidth" },
        { TextWidthRole, "textWidth" },
        { TimeAtLeftRole, "timeAtLeft" },
        { AccessibleTextRole, "accessibleText" },
        { IsBubbleRole, "isBubble" },
        { IsCardRole, "isCard" },
        { CardRadiusRole, "cardRadius" },
        { CardStripColorRole, "cardStripColor" },
        { TextColorRole, "textColor" },
    };
}

QString MessageListModel::accessibleText(const Message& message, const QString& chatName)
{
    if (message.isStatus) {
        return message.text;
    }
    QStringList parts;
    if (!message.isReceived) {
        parts.append(u"You"_qs);
    } else {
        parts.append(message.isGroupMessage ? message.senderName : chatName);
    }
    if (message.isFile) {
        parts.append(getTextMessage(message)); // "Image", "Video" or "File"
        const QString caption = message.fileData ? message.fileData->caption.value_or(QString()) : QString();
        if (!caption.isEmpty()) {
            parts.append(caption);
        }
    } else {
        parts.append(message.text);
    }
    parts.append(bubbleTimeText(message.creationTime).trimmed());
    const MessageMark pending = pendingMark(message);
    const QString state = markLabel(pending != MessageMark::None ? pending : deliveryTick(message));
    if (!state.isEmpty()) {
        parts.append(state);
    }
    return parts.join(u", "_qs);
}

QFont MessageListModel::timeFont()
{
    QFont font = bubbleFont();
    font.setPixelSize(11);
    return font;
}

TextTimeLayout MessageListModel::textLayout(const Message& message, const QString& text) const
{
    const int marks
        = (pendingMark(message) != MessageMark::None ? 1 : 0) + (deliveryTick(message) != MessageMark::None ? 1 : 0);
    const qreal room = timeRowRoom(bubbleTimeText(message.creationTime), timeFont(), marks);
    LayoutKey key { text, message.isReceived, textWidth(message), room };
    if (const TextTimeLayout* known = layouts_.object(key)) {
        return *known;
    }
    const TextTimeLayout layout = layoutTextWithTime(text, message.isReceived, bubbleFont(), key.maxWidth, room);
    layouts_.insert(std::move(key), new TextTimeLayout(layout));
    return layout;
}

qreal MessageListModel::textWidth(const Message& message) const
{
    return message.isFile ? fileBubbleTextWidth : bubbleTextWidth_;
}

void MessageListModel::setBubbleTextWidth(qreal width)
{
    if (qFuzzyCompare(width, bubbleTextWidth_)) {
        return;
    }
    bubbleTextWidth_ = width;
    emit bubbleTextWidthChanged();
    if (!shown_.ids.isEmpty()) {
        emit dataChanged(index(0), index(rowCount() - 1));
    }
}

void MessageListModel::setWindowWidth(qreal width)
{
    if (qFuzzyCompare(width, windowWidth_)) {
        return;
    }
    windowWidth_ = width;
    emit windowWidthChanged();
    setBubbleTextWidth(bubbleTextWidthFor(width));
}

void MessageListModel::setHighlightedIndex(int row)
{
    if (row == highlighted_) {
        return;
    }
    const int previous = std::exchange(highlighted_, row);
    for (const int changed : { previous, row }) {
        if (changed >= 0 && changed < rowCount()) {
            emit dataChanged(index(changed), index(changed), { HighlightedRole, BubbleColorRole });
        }
    }
    emit highlightedIndexChanged();
}

MessageListModel::Rows MessageListModel::currentRows() const
{
    Rows rows;
    rows.ids.reserve(conversation_->messageCount());
    rows.messages.reserve(conversation_->messageCount());
    for (qsizetype i = 0; i < conversation_->messageCount(); ++i) {
        const MessagePtr& message = conversation_->messageAt(i);
        rows.ids.append(message->globalID);
        rows.messages.append(message);
    }
    return rows;
}

void MessageListModel::refresh()
{
    if (!applyStructuralChange(currentRows())) {
        return;
    }
    if (!shown_.ids.isEmpty()) {
        emit dataChanged(index(0), index(rowCount() - 1));
    }
}

// Newer messages arrive at the front, older ones at the back, a divider or a message leaves
// alone: each moves only its rows, so the list keeps its place and its built rows. Anything else
// resets the rows. False when the model had to reset (the rows are new, nothing else to tell).
bool MessageListModel::applyStructuralChange(Rows rows)
{
    const QStringList& ids = rows.ids;
    const QStringList& shownIds = shown_.ids;
    const auto shown = static_cast<int>(shownIds.size());
    const auto now = static_cast<int>(ids.size());
    const auto sameRun = [](const QStringList& a, int from, const QStringList& b, int bFrom, int count) {
        return std::equal(a.cbegin() + from, a.cbegin() + from + count, b.cbegin() + bFrom);
    };
    if (now > shown && sameRun(ids, now - shown, shownIds, 0, shown)) {
        beginInsertRows({}, 0, now - shown - 1);
        shown_ = std::move(rows);
        endInsertRows();
    } else if (now > shown && sameRun(ids, 0, shownIds, 0, shown)) {
        beginInsertRows({}, shown, now - 1);
        shown_ = std::move(rows);
        endInsertRows();
    } else if (now == shown - 1) {
        const int removed
            = static_cast<int>(std::mismatch(ids.cbegin(), ids.cend(), shownIds.cbegin()).first - ids.cbegin());
        if (!sameRun(ids, removed, shownIds, removed + 1, now - removed)) {
            resetTo(std::move(rows));
            return false;
        }
        beginRemoveRows({}, removed, removed);
        shown_ = std::move(rows);
        endRemoveRows();
    } else if (ids != shownIds) {
        resetTo(std::move(rows));
        return false;
    } else {
        shown_ = std::move(rows); // the same rows; one may hold a new object under its old id
    }
    return true;
}

void MessageListModel::resetTo(Rows rows)
{
    beginResetModel();
    shown_ = std::move(rows);
    endResetModel();
}

} // namespace vexora
