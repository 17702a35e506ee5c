#pragma once

#include <QString>

#include <optional>

namespace vexora {

// A person of the phone's roster.
struct Contact {
    qint64 vxPin = 0;
    QString name;
    std::optional<QString> profileUrl;
};

} // namespace vexora
