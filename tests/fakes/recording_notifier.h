/*
 * Test notifier that appends each notification's text to titles, in order, instead of displaying
 * it.
 */
#pragma once

#include "util/notifier.h"

#include <QStringList>

namespace vexora::test {

class RecordingNotifier final : public Notifier {
public:
    void showNotificationsWithThreadIdentifier(const QString& text) override { titles.append(text); }
    QStringList titles;
};

} // namespace vexora::test
