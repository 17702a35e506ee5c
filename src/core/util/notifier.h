#pragma once

#include <QString>

namespace vexora {

// Raises desktop notifications; the platform layer provides the implementation.
class Notifier {
public:
    virtual ~Notifier() = default;
    // One "new message" notification titled with the given text; returns at once.
    virtual void showNotificationsWithThreadIdentifier(const QString& text) = 0;
};

} // namespace vexora
