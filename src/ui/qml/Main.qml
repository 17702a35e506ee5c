import QtQuick
import QtQuick.Controls.Basic
import Vexora.Ui

// The application window; main places and shows it.
ApplicationWindow {
    id: window

    width: 1000
    height: 700
    minimumWidth: 800
    minimumHeight: 600
    visible: false
    title: windowTitle.text
    color: Theme.surface
    locale: Qt.locale("en_US")

    Router {
        id: appRouter
    }

    WindowTitle {
        id: windowTitle
    }

    // One sequence only: where the platform's Quit key is Ctrl+Q too, listing both made the
    // shortcut ambiguous with itself and it never fired.
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: Qt.quit()
    }

    Shell {
        anchors.fill: parent
        router: appRouter
    }
}
