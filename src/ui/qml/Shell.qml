import QtQuick
import Vexora.Ui

// The application's root: the QR screen (replaced by a fresh one at logout) and, above it,
// the routes: the right pane and the contacts page over the master column.
Item {
    id: shell

    property Router router

    Repeater {
        model: [shell.router.qrScreenGeneration]
        delegate: QRScreenA {
            width: shell.width
            height: shell.height
            router: shell.router
        }
    }

    InitialConversationWidget {
        objectName: "initialPane"
        x: 350
        width: shell.width - 350
        height: shell.height
        visible: shell.router.paneKind === "initial"
    }

    // Keyed by the conversation's uid: another conversation gets a fresh screen.
    Repeater {
        model: shell.router.paneKind === "conversation" ? [shell.router.paneUid] : []
        delegate: ConversationScreen {
            x: 350
            width: shell.width - 350
            height: shell.height
            uid: modelData
            router: shell.router
        }
    }

    Loader {
        objectName: "contactPageLoader"
        width: 350
        height: shell.height
        active: shell.router.contactPageOpen
        sourceComponent: ContactPage {
            router: shell.router
        }
    }

    Loader {
        objectName: "settingsPageLoader"
        width: 350
        height: shell.height
        active: shell.router.settingsPageOpen
        sourceComponent: SettingsPage {
            router: shell.router
        }
    }
}
