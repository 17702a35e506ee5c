import QtQuick
import QtQuick.Controls.Basic
import Vexora.Ui

// The tile of one attachment inside its bubble: a 300 × 300 picture for photos and videos, a
// 300 × 50 row for other files. Every decision comes from the controller.
Item {
    id: tile

    property var messages
    property int messageRow: -1
    // The name with the find bar's marks, as rich text the message list built; empty without marks.
    property string markedName
    readonly property alias controller: controller
    // A click on a ready photo: the page shows it in its viewer.
    signal viewRequested()

    implicitWidth: 300
    implicitHeight: controller.visual ? 300 : 50

    Accessible.role: Accessible.Button
    Accessible.name: controller.accessibleText
    Accessible.onPressAction: controller.activate()
    activeFocusOnTab: true
    Keys.onReturnPressed: controller.activate()
    Keys.onSpacePressed: controller.activate()
    Keys.onMenuPressed: openTileMenu(width - 24, 24)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier) {
            openTileMenu(width - 24, 24)
            event.accepted = true
        }
    }

    // A ready tile's menu: from a right-click, the keyboard, or its menu button.
    function openTileMenu(x, y) {
        if (controller.menuEntries.length > 0)
            tileMenu.open(tile, x, y)
    }

    // A ready tile drags its file out of the window, to a file manager or another program.
    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.mimeData: ({ "text/uri-list": controller.uriList })
    Drag.active: dragOut.active
    DragHandler {
        id: dragOut
        objectName: "tileDrag"
        enabled: controller.ready
        target: null
    }

    MediaTileController {
        id: controller
        objectName: "tileController"
        messages: tile.messages
        row: tile.messageRow
        onViewRequested: tile.viewRequested()
    }

    // --- Photo and video ---
    // Each part is made only while it shows: a photo that is not here yet builds its preview and
    // its ring, not the picture or the play mark.
    Loader {
        anchors.fill: parent
        active: controller.visual
        sourceComponent: Item {
            Loader {
                anchors.centerIn: parent
                active: !controller.showsImage
                sourceComponent: Rectangle {
                    width: 280
                    height: 280
                    radius: 8
                    color: Theme.placeholder
                    clip: true

                    // The preview, blurred by its image provider off the UI thread.
                    Image {
                        anchors.fill: parent
                        visible: controller.thumbnailSource.length > 0
                        source: controller.thumbnailSource
                        fillMode: Image.PreserveAspectCrop
                        smooth: true
                        asynchronous: true
                        cache: false
                    }
                    // The placeholder where there is no preview.
                    Loader {
                        anchors.centerIn: parent
                        active: controller.thumbnailSource.length === 0
                        sourceComponent: PlainText {
                            text: IconFont.glyph(IconFont.Photo)
                            font.family: IconFont.family
                            font.pixelSize: 96
                            color: Theme.placeholderIcon
                        }
                    }
                }
            }

            Loader {
                anchors.fill: parent
                active: controller.showsImage
                sourceComponent: Image {
                    objectName: "tileImage"
                    source: controller.imageSource
                    sourceSize: Qt.size(300, 300)
                    fillMode: Image.PreserveAspectFit
                    horizontalAlignment: Image.AlignRight
                    asynchronous: true
                    TapHandler { onTapped: controller.activate() }
                }
            }

            Loader {
                anchors.centerIn: parent
                active: controller.showsPlay
                sourceComponent: PlainText {
                    objectName: "tilePlay"
                    text: IconFont.glyph(IconFont.PlayCircleOutline)
                    font.family: IconFont.family
                    font.pixelSize: 60
                    color: controller.playColor
                    TapHandler { onTapped: controller.activate() }
                }
            }

            Loader {
                anchors.centerIn: parent
                active: !controller.ready
                sourceComponent: Column {
                    spacing: 6

                    ProgressRing {
                        objectName: "tileRing"
                        anchors.horizontalCenter: parent.horizontalCenter
                        radius: 60
                        lineWidth: 7
                        roundCaps: false
                        fraction: controller.ringFraction
                        color: Theme.mediaRing
                        trackColor: Theme.mediaRingTrack
                        glyph: controller.ringGlyph
                        glyphColor: Theme.onAccent
                        glyphSize: 48
                    }
                    PlainText {
                        objectName: "tileStatus"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: controller.statusText
                        color: Theme.onAccent
                        style: Text.Outline
                        styleColor: Theme.textOutline
                        font.pixelSize: 14
                    }
                    TapHandler { onTapped: controller.activate() }
                }
            }
        }
    }

    // --- Any other file ---
    Loader {
        anchors.fill: parent
        active: controller.hasFile && !controller.visual
        sourceComponent: Row {
            spacing: 8
            leftPadding: 4

            ProgressRing {
                objectName: "tileRing"
                anchors.verticalCenter: parent.verticalCenter
                visible: !controller.ready
                radius: 20
                lineWidth: 2
                fraction: controller.ringFraction
                glyph: controller.ringGlyph
                glyphSize: 22
                TapHandler { onTapped: controller.activate() }
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: controller.kindGlyph
                font.family: IconFont.family
                font.pixelSize: 40
                color: controller.kindColor
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                PlainText {
                    objectName: "tileName"
                    visible: tile.markedName.length === 0
                    // A ready row keeps clear of its buttons.
                    width: Math.min(200, (menuButton.visible ? menuButton.x : tile.width) - parent.x - 4)
                    text: controller.nameText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: Theme.textStrong
                }
                Text {
                    objectName: "markedTileName"
                    visible: tile.markedName.length > 0
                    width: Math.min(200, (menuButton.visible ? menuButton.x : tile.width) - parent.x - 4)
                    textFormat: Text.RichText
                    text: tile.markedName
                    font.pixelSize: 14
                    color: Theme.textStrong
                }
                PlainText {
                    objectName: "tileDetail"
                    text: controller.detailText
                    font.pixelSize: 12
                    color: Theme.textMuted
                }
            }
        }
    }
    // A ready file opens from anywhere on its row.
    TapHandler {
        enabled: !controller.visual && controller.ready
        onTapped: controller.activate()
    }

    // Before the bubble's own right-click menu: on a ready tile, the tile's menu.
    TapHandler {
        acceptedButtons: Qt.RightButton
        gesturePolicy: TapHandler.ReleaseWithinBounds
        enabled: controller.menuEntries.length > 0
        onTapped: (point) => tile.openTileMenu(point.position.x, point.position.y)
    }

    // The tile's two buttons are made only while they show: most tiles in a long chat are never
    // ready, and a tool button is costly to build for every row scrolled past.
    Loader {
        id: menuButton
        anchors.right: showInFolder.left
        anchors.verticalCenter: showInFolder.verticalCenter
        active: controller.menuEntries.length > 0
        visible: active
        sourceComponent: ToolButton {
            id: button
            objectName: "tileMenuButton"
            text: IconFont.glyph(IconFont.Menu)
            font.family: IconFont.family
            font.pixelSize: 22
            palette.buttonText: Theme.icon
            focusPolicy: Qt.TabFocus
            Accessible.name: IconFont.label(IconFont.Menu)
            onClicked: tileMenu.open(button, 0, button.height)
        }
    }

    // The menu, its run warning and its save dialog are made when first asked for: a tile scrolled
    // past in a long chat builds none of them.
    Loader {
        id: tileMenu
        active: false
        function open(target, x, y) {
            active = true
            item.popup(target, x, y)
        }
        sourceComponent: Menu {
            id: menu
            readonly property PopupPalette themeColors: PopupPalette { popup: menu }
            objectName: "tileMenu"
            Repeater {
                model: controller.menuEntries
                delegate: PlainMenuItem {
                    required property var modelData
                    objectName: "tileMenuEntry" + modelData.value
                    text: modelData.label
                    height: 32
                    onTriggered: controller.chooseMenuEntry(modelData.value)
                }
            }
        }
    }

    // Made when first asked for: most tiles are never saved.
    Loader {
        id: saveDialog
        active: false
        sourceComponent: SaveAsDialog { objectName: "tileSaveAs" }
    }
    Connections {
        target: controller
        function onSaveAsRequested(cachedPath, suggestedName) {
            saveDialog.active = true
            saveDialog.item.saveAs(cachedPath, suggestedName)
        }
    }

    Loader {
        id: showInFolder
        anchors.right: parent.right
        anchors.top: controller.visual ? parent.top : undefined
        anchors.verticalCenter: controller.visual ? undefined : parent.verticalCenter
        active: controller.ready
        visible: active
        sourceComponent: ToolButton {
            objectName: "tileShowInFolder"
            text: IconFont.glyph(IconFont.ShowInFolder)
            font.family: IconFont.family
            font.pixelSize: 22
            palette.buttonText: Theme.icon // on its own light square, also over a photo
            focusPolicy: Qt.TabFocus
            Accessible.name: IconFont.label(IconFont.ShowInFolder)
            onClicked: controller.showInFolder()
        }
    }

    // The controller decides that a file can run programs; the user decides whether to open it.
    Connections {
        target: controller
        function onConfirmingOpenChanged() {
            if (controller.confirmingOpen) {
                runWarning.active = true
                runWarning.item.open()
            } else if (runWarning.item) {
                runWarning.item.close()
            }
        }
    }

    Loader {
        id: runWarning
        anchors.fill: parent
        active: false
        sourceComponent: Dialog {
            id: warning
            readonly property PopupPalette themeColors: PopupPalette { popup: warning }
            objectName: "runWarning"
            anchors.centerIn: parent
            width: 360
            modal: true
            focus: true
            title: "Open this file?"

            // Its own row of buttons: a button box's list would hand the focus to its first entry.
            contentItem: Column {
                spacing: 16

                PlainText {
                    objectName: "runWarningText"
                    width: warning.availableWidth
                    wrapMode: Text.Wrap
                    text: controller.runRiskText
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    Button {
                        id: keepClosed
                        objectName: "runWarningCancel"
                        text: "Cancel"
                        focus: true
                        onClicked: warning.reject()
                    }
                    Button {
                        objectName: "runWarningOpen"
                        text: "Open anyway"
                        onClicked: warning.accept()
                    }
                }
            }

            // The keyboard starts on Cancel, which keeps the file closed; Tab reaches "Open anyway".
            onOpened: keepClosed.forceActiveFocus()
            onAccepted: controller.openAnyway()
            onClosed: controller.cancelOpen()
        }
    }
}
