#pragma once

#include "rules/forward_selection.h"
#include "util/clock.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The forward dialog's list: every conversation of the list, or those a search finds, each with
// its tick box, and the choice that survives the searches. The limit banner shows when an
// eleventh tick is refused and goes again after two seconds or at the next untick.
class ForwardListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString selectedNames READ selectedNames NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedUids READ selectedUids NOTIFY selectionChanged)
    Q_PROPERTY(bool showLimitWarning READ showLimitWarning NOTIFY showLimitWarningChanged)
public:
    // After the conversation row's roles.
    static constexpr int TickedRole = Qt::UserRole + 100;
    // The tick box: a ticked box in the accent colour, an empty one in grey.
    static constexpr int TickBoxGlyphRole = Qt::UserRole + 101;
    static constexpr int TickBoxColorRole = Qt::UserRole + 102;
    static constexpr Millis limitWarningTime { 2000 };

    explicit ForwardListModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] QString selectedNames() const { return selection_.names(); }
    [[nodiscard]] QStringList selectedUids() const;
    [[nodiscard]] bool showLimitWarning() const { return showLimitWarning_; }

    Q_INVOKABLE void search(const QString& text);
    // The tick box of row `row` clicked.
    Q_INVOKABLE void toggle(int row);

signals:
    void countChanged();
    void selectionChanged();
    void showLimitWarningChanged();

private:
    void show(const QList<ConversationPtr>& conversations);
    void setShowLimitWarning(bool shown);
    void refreshTicks();

    QList<ConversationPtr> shown_;
    ForwardSelection selection_;
    bool showLimitWarning_ = false;
    ScopedTimer limitWarningTimer_;
};

} // namespace vexora
