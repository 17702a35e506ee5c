import QtQuick
import QtQuick.Controls.Basic

// A menu entry whose label is never taken as markup, which the style's own label would do.
MenuItem {
    id: item

    contentItem: PlainText {
        text: item.text
        font: item.font
        color: item.palette.windowText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
