import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vexora.Ui

// The conversation's photos over the whole window, on a dimmed ground. Every decision (which
// photo, the zoom, what a key or a click does) comes from the controller.
Popup {
    id: viewer
    readonly property PopupPalette themeColors: PopupPalette { popup: viewer }
    objectName: "imageViewer"

    property alias messages: controller.messages
    property alias chatName: controller.chatName
    readonly property alias controller: controller
    // The save itself is not the viewer's: whoever shows it wires this.
    signal saveAsRequested(string path, string name)

    // The item that had the keyboard before the viewer opened gets it back.
    property Item returnFocusTo: null

    function showRow(row) {
        if (controller.showRow(row))
            open()
    }

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    background: Item {}
    T.Overlay.modal: Rectangle { color: Theme.viewerDim }

    onAboutToShow: returnFocusTo = parent ? parent.Window.activeFocusItem : null
    onOpened: stage.forceActiveFocus()
    onClosed: {
        controller.close()
        if (returnFocusTo)
            returnFocusTo.forceActiveFocus()
        returnFocusTo = null
    }

    ImageViewerController {
        id: controller
        objectName: "imageViewerController"
        viewportWidth: photoArea.width
        viewportHeight: photoArea.height
        devicePixelRatio: stage.Screen.devicePixelRatio
        onPhotosChanged: if (count === 0) viewer.close()
    }

    component ViewerButton: Button {
        id: button
        property int symbol
        focusPolicy: Qt.StrongFocus
        Accessible.name: text
        font.pixelSize: 14
        contentItem: Row {
            spacing: 6
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: IconFont.glyph(button.symbol)
                font.family: IconFont.family
                font.pixelSize: 20
                color: Theme.onAccent
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: Theme.onAccent
            }
        }
        background: Rectangle {
            radius: 4
            color: button.down || button.hovered ? Theme.toastGround : "transparent"
            border.width: button.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
    }

    contentItem: FocusScope {
        id: stage
        Keys.onPressed: (event) => { event.accepted = controller.keyPressed(event.key, event.modifiers) }

        // --- The photo ---
        Item {
            id: photoArea
            objectName: "viewerPhotoArea"
            anchors.fill: parent
            anchors.topMargin: header.height
            anchors.bottomMargin: footer.height
            clip: true

            // Drawn at the size that fits, then at a larger decode once zoomed past it; both
            // decode off the UI thread.
            Image {
                id: fitImage
                objectName: "viewerFitImage"
                x: controller.imageX
                y: controller.imageY
                width: controller.imageWidth
                height: controller.imageHeight
                source: controller.fitSource
                sourceSize: controller.fitDecodeSize
                asynchronous: true
                cache: false
                smooth: true
            }
            Image {
                objectName: "viewerDetailImage"
                x: controller.imageX
                y: controller.imageY
                width: controller.imageWidth
                height: controller.imageHeight
                source: controller.detailSource
                sourceSize: controller.detailDecodeSize
                visible: status === Image.Ready
                asynchronous: true
                cache: false
                smooth: true
            }

            // A photo still downloading, or a file that is no picture.
            Column {
                anchors.centerIn: parent
                visible: controller.imageSource.length === 0
                spacing: 8
                ProgressRing {
                    objectName: "viewerRing"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !controller.tile.ready
                    radius: 48
                    lineWidth: 6
                    fraction: controller.tile.ringFraction
                    color: Theme.mediaRing
                    trackColor: Theme.mediaRingTrack
                    glyph: controller.tile.ringGlyph
                    glyphColor: Theme.onAccent
                    glyphSize: 40
                }
                PlainText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: controller.tile.ready ? controller.notAPictureText : controller.tile.statusText
                    color: Theme.onAccent
                    font.pixelSize: 14
                }
            }

            // The pointer: wheel zoom around it, and the point keyboard zoom keeps still.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                hoverEnabled: true
                onPositionChanged: (mouse) => controller.setPointer(mouse.x, mouse.y)
                onExited: controller.clearPointer()
                onWheel: (wheel) => controller.wheel(wheel.angleDelta.y, wheel.x, wheel.y)
            }
            DragHandler {
                id: drag
                target: null
                property vector2d applied
                onActiveChanged: applied = Qt.vector2d(0, 0)
                onTranslationChanged: {
                    controller.panBy(translation.x - applied.x, translation.y - applied.y)
                    applied = translation
                }
            }
            TapHandler {
                objectName: "viewerBackgroundTap"
                onTapped: (point) => {
                    if (controller.closesOnClickAt(point.position.x, point.position.y))
                        viewer.close()
                }
            }
        }

        CircleIconButton {
            objectName: "viewerPrevious"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: photoArea.verticalCenter
            visible: controller.hasPrevious
            symbol: IconFont.PreviousPhoto
            focusPolicy: Qt.StrongFocus
            Accessible.name: controller.previousText
            onClicked: controller.showPrevious()
        }
        CircleIconButton {
            objectName: "viewerNext"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: photoArea.verticalCenter
            visible: controller.hasNext
            symbol: IconFont.NextPhoto
            focusPolicy: Qt.StrongFocus
            Accessible.name: controller.nextText
            onClicked: controller.showNext()
        }

        // --- Who sent it, when, and what they wrote with it ---
        Rectangle {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            height: 56
            color: Theme.toastGround

            Column {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: closeButton.left
                anchors.verticalCenter: parent.verticalCenter
                PlainText {
                    objectName: "viewerSender"
                    width: parent.width
                    text: controller.senderText
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.bold: true
                    color: Theme.onAccent
                }
                PlainText {
                    objectName: "viewerTime"
                    text: controller.timeText + "    " + controller.zoomText
                    font.pixelSize: 12
                    color: Theme.onAccent
                }
            }
            CircleIconButton {
                id: closeButton
                objectName: "viewerClose"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                symbol: IconFont.Dismiss
                focusPolicy: Qt.StrongFocus
                Accessible.name: controller.closeText
                onClicked: viewer.close()
            }
        }

        Rectangle {
            id: footer
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: footerColumn.implicitHeight + 16
            color: Theme.toastGround

            Column {
                id: footerColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                spacing: 6
                PlainText {
                    objectName: "viewerCaption"
                    width: parent.width
                    visible: text.length > 0
                    text: controller.captionText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 14
                    color: Theme.onAccent
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    ViewerButton {
                        objectName: "viewerSaveAs"
                        text: controller.saveAsText
                        symbol: IconFont.SaveAs
                        enabled: controller.filePath.length > 0
                        onClicked: viewer.saveAsRequested(controller.filePath, controller.fileName)
                    }
                    ViewerButton {
                        objectName: "viewerOpen"
                        text: controller.openText
                        symbol: IconFont.OpenExternally
                        enabled: controller.tile.ready
                        onClicked: controller.openWithDefaultApplication()
                    }
                    ViewerButton {
                        objectName: "viewerCopy"
                        text: controller.copyText
                        symbol: IconFont.CopyImage
                        enabled: controller.imageSource.length > 0 && !controller.copying
                        onClicked: controller.copyImage()
                    }
                    ViewerButton {
                        objectName: "viewerShowInFolder"
                        text: controller.showInFolderText
                        symbol: IconFont.ShowInFolder
                        enabled: controller.tile.ready
                        onClicked: controller.showInFolder()
                    }
                }
            }
        }
    }

    // The controller decides that a file can run programs; the user decides whether to open it.
    Connections {
        target: controller.tile
        function onConfirmingOpenChanged() {
            if (controller.tile.confirmingOpen)
                runWarning.open()
            else
                runWarning.close()
        }
    }

    Dialog {
        id: runWarning
        readonly property PopupPalette themeColors: PopupPalette { popup: runWarning }
        objectName: "viewerRunWarning"
        anchors.centerIn: parent
        width: 360
        modal: true
        focus: true
        title: controller.runWarningTitle

        contentItem: Column {
            spacing: 16
            PlainText {
                width: runWarning.availableWidth
                wrapMode: Text.Wrap
                text: controller.tile.runRiskText
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    id: keepClosed
                    text: controller.cancelText
                    onClicked: runWarning.reject()
                }
                Button {
                    objectName: "viewerOpenAnyway"
                    text: controller.openAnywayText
                    onClicked: runWarning.accept()
                }
            }
        }
        onOpened: keepClosed.forceActiveFocus()
        onAccepted: controller.tile.openAnyway()
        onClosed: controller.tile.cancelOpen()
    }
}
