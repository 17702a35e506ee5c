import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vexora.Ui

// A group's participants under its avatar; a spinner until the phone has sent them.
InfoPanelFrame {
    id: panel

    objectName: "groupInfoWidget"

    BusyIndicator {
        palette.dark: Theme.accentText
        objectName: "participantsSpinner"
        Layout.alignment: Qt.AlignHCenter
        visible: !panel.controller.detailsLoaded
        running: visible
    }
    PlainText {
        objectName: "participantCount"
        Layout.margins: 8
        Layout.alignment: Qt.AlignLeft
        visible: panel.controller.detailsLoaded
        text: panel.controller.countText
        font.pixelSize: 12
        color: Theme.accentText
    }
    // Not a list of its own: the panel scrolls.
    Repeater {
        objectName: "participantRows"
        model: panel.controller.participants
        delegate: GroupParticipantRowWidget {
            Layout.fillWidth: true
            onClicked: panel.controller.openParticipant(index)
        }
    }
}
