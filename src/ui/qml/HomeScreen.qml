import QtQuick
import Vexora.Ui

// The session's screen: the master page in a 350-pixel column; the right pane is a route.
Rectangle {
    id: home

    property Router router

    color: Theme.surface

    MasterPage {
        objectName: "masterPage"
        width: 350
        height: home.height
        router: home.router
    }

    Rectangle {
        x: 350
        width: 1
        height: home.height
        color: Theme.divider
    }
}
