#include "shell/theme.h"

namespace vexora {

Theme::Theme(QObject* parent)
    : QObject(parent)
    , palette_(currentPalette())
{
}

} // namespace vexora
