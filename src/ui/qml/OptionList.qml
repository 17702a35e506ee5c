import QtQuick
import Vexora.Ui

// The participants offered for a mention, in a white box that grows upwards from where it is
// anchored; nothing is drawn while there is nobody to offer.
Rectangle {
    id: box

    required property MentionSuggestionModel suggestions
    property real windowWidth
    property real rowWidth

    width: box.suggestions.boxWidth(box.windowWidth, box.rowWidth)
    height: box.suggestions.boxHeight(list.contentHeight)
    visible: box.suggestions.open
    color: Theme.surface
    border.color: Theme.divider

    Accessible.role: Accessible.List
    Accessible.name: "Participants"

    ListView {
        id: list
        objectName: "mentionRows"
        anchors.fill: parent
        clip: true
        model: box.suggestions
        boundsBehavior: Flickable.StopAtBounds
        delegate: MentionRowWidget {
            width: list.width
            onClicked: box.suggestions.choose(index)
        }
    }

    Connections {
        target: box.suggestions
        function onHighlightedChanged() {
            if (box.suggestions.highlighted >= 0)
                list.positionViewAtIndex(box.suggestions.highlighted, ListView.Contain)
        }
    }
}
