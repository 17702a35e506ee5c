import QtQuick
import Vexora.Ui

// The right pane of one conversation: it shows the conversation's detail page. The shell makes
// a new screen for every conversation, keyed by its uid, so no page state outlives its chat.
Item {
    id: conversationScreen

    property string uid
    property Router router

    objectName: "conversationScreen"

    DetailPage {
        objectName: "detailPage"
        anchors.fill: parent
        uid: conversationScreen.uid
        router: conversationScreen.router
    }

    // The pane's route transition.
    NumberAnimation on opacity { from: 0; to: 1; duration: 100 }
}
