#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// Gives a pop-up the controls' colours of the set in use, now and after every change of scheme.
// Qt's pop-ups keep the style's own palette instead of following the window's, so a dark menu
// needs telling; each pop-up holds one:
//     readonly property PopupPalette themeColors: PopupPalette { popup: menu }
class PopupPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* popup READ popup WRITE setPopup NOTIFY popupChanged)
public:
    explicit PopupPalette(QObject* parent = nullptr);

    [[nodiscard]] QObject* popup() const { return popup_; }
    void setPopup(QObject* popup);

signals:
    void popupChanged();

private:
    void paint();

    QPointer<QObject> popup_;
};

} // namespace vexora
