#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The application window's title, kept up to date with the conversation list.
class WindowTitle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    explicit WindowTitle(QObject* parent = nullptr);

    [[nodiscard]] QString text() const { return text_; }

signals:
    void textChanged();

private:
    void refresh();

    QString text_;
};

} // namespace vexora
