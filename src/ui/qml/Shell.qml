import QtQuick
import Vexora.Ui

// The application's root: the QR screen (replaced by a fresh one at logout) and, above it,
// the routes: the right pane and the contacts page over the master column. The screens behind
// the QR screen load by URL, so the first frame does not wait for their types; the preloader
// compiles them in the background once that frame is drawn.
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
        delegate: Loader {
            required property string modelData
            x: 350
            width: shell.width - 350
            height: shell.height
            Component.onCompleted: setSource("ConversationScreen.qml", { uid: modelData, router: shell.router })
        }
    }

    Loader {
        objectName: "contactPageLoader"
        width: 350
        height: shell.height
        active: shell.router.contactPageOpen
        Component.onCompleted: setSource("ContactPage.qml", { router: shell.router })
    }

    Loader {
        objectName: "settingsPageLoader"
        width: 350
        height: shell.height
        active: shell.router.settingsPageOpen
        Component.onCompleted: setSource("SettingsPage.qml", { router: shell.router })
    }

    PagePreloader {
        objectName: "pagePreloader"
        sources: ["HomeScreen.qml", "ConversationScreen.qml", "ContactPage.qml", "SettingsPage.qml"]
    }
}
