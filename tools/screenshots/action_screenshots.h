#pragma once

#include <QString>

class QQuickWindow;

// Pictures of the message actions in the open group chat: the drop-down menu of an own message,
// its message info panel with the members' times, and the forward dialog. False when one failed.
bool saveActionScreenshots(QQuickWindow& window, const QString& outDir);
