#pragma once

#include "pages/detail_page_controller.h"

#include <QObject>
#include <QString>

class QQuickWindow;

// Pictures of the message actions in the open group chat: the drop-down menu of an own message,
// the same menu opened by a right-click, the keyboard's focus frame on a bubble, its message info panel with the
// members' times, the forward dialog, and the find bar with its marks. False when one failed.
bool saveActionScreenshots(QQuickWindow& window, const QString& outDir);

// The photo viewer, opened by a click on the open chat's downloaded photo. False when it failed.
bool savePhotoViewer(QQuickWindow& window, const QString& outDir);

// Makes this run draw with the dark set. Only the screens that have a dark picture are written
// then, as "<name>-dark.png".
void drawDark();
// Where the picture meant for `path` goes in this run; empty when the run writes no such picture.
QString picturePath(const QString& path);

// The controller of a detail page, or null when `item` is not one (the master page has a
// controller too, of another kind).
inline vexora::DetailPageController* detailControllerOf(const QObject* item)
{
    return qobject_cast<vexora::DetailPageController*>(item->property("controller").value<QObject*>());
}
