import QtQuick
import QtTest
import Vexora.Ui
import VexoraTest

TestCase {
    id: test
    name: "ImageViewer"
    when: windowShown
    visible: true
    width: 800
    height: 700

    Component {
        id: pageComponent
        DetailPage {
            width: 800
            height: 700
        }
    }
    SignalSpy {
        id: saveSpy
        signalName: "saveAsRequested"
    }

    function init() {
        TestDriver.reset()
        TestDriver.lifecycle(2)
        TestDriver.lifecycle(4)
    }

    // Three photos, oldest first: a wide one, a tall one with a caption, and the newest; the
    // viewer opened by a click on the newest's tile.
    function openViewer() {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        TestDriver.addReadyPhotoMessage(uid, "wide.png", 1600, 800, "")
        TestDriver.advanceSeconds(60)
        TestDriver.addReadyPhotoMessage(uid, "tall.png", 600, 1200, "<b>not bold</b>")
        TestDriver.advanceSeconds(60)
        TestDriver.addReadyPhotoMessage(uid, "newest.png", 2000, 1500, "the newest")
        TestDriver.openConversation(uid)
        const page = createTemporaryObject(pageComponent, test, { uid: uid })
        const list = findChild(page, "messageList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        const row = list.itemAtIndex(0)
        tryVerify(() => findChild(row, "tileController") !== null && findChild(row, "tileController").showsImage)
        const tile = findChild(row, "mediaTileLoader").item
        verify(findChild(page, "imageViewer") === null) // made on the first photo shown
        tile.forceActiveFocus()
        mouseClick(findChild(tile, "tileImage"))
        tryVerify(() => findChild(page, "imageViewer") !== null)
        const viewer = findChild(page, "imageViewer")
        tryCompare(viewer, "opened", true)
        const controller = viewer.controller
        tryVerify(() => controller.imageSource.length > 0 && controller.scale < 1)
        waitForRendering(viewer.contentItem) // laid out: the fit no longer changes
        return { page: page, tile: tile, viewer: viewer, controller: controller,
                 area: findChild(viewer, "viewerPhotoArea") }
    }

    function test_aClickOnAReadyPhotoOpensItWithItsTexts() {
        const v = openViewer()
        compare(v.controller.count, 3)
        compare(v.controller.position, 2)
        compare(findChild(v.viewer, "viewerSender").text, "Ann")
        compare(findChild(v.viewer, "viewerCaption").text, "the newest")
        verify(findChild(v.viewer, "viewerTime").text.length > 0)
        const names = ["viewerSaveAs", "viewerOpen", "viewerCopy", "viewerShowInFolder"].map(
                          (name) => findChild(v.viewer, name).Accessible.name)
        compare(names, ["Save as…", "Open with default application", "Copy image", "Show in folder"])
        // Fitted: 2000 × 1500 in the area between the bars.
        fuzzyCompare(v.controller.scale, Math.min(v.area.width / 2000, v.area.height / 1500), 1e-9)
        compare(TestDriver.openedFiles(), [])
    }

    function test_captionIsPlainText() {
        const v = openViewer()
        keyClick(Qt.Key_Left)
        const caption = findChild(v.viewer, "viewerCaption")
        compare(caption.text, "<b>not bold</b>")
        compare(caption.textFormat, Text.PlainText)
        compare(findChild(v.viewer, "viewerSender").textFormat, Text.PlainText)
    }

    function test_wheelZoomsAroundThePointer() {
        const v = openViewer()
        const c = v.controller
        const px = Math.round(v.area.width / 3), py = Math.round(v.area.height / 2)
        const imageX = (px - c.imageX) / c.scale, imageY = (py - c.imageY) / c.scale
        const before = c.scale
        mouseMove(v.area, px, py)
        mouseWheel(v.area, px, py, 0, 120)
        fuzzyCompare(c.scale, before * 1.25, 1e-9)
        fuzzyCompare(c.imageX + imageX * c.scale, px, 1e-6)
        fuzzyCompare(c.imageY + imageY * c.scale, py, 1e-6)
        mouseWheel(v.area, px, py, 0, -120)
        fuzzyCompare(c.scale, before, 1e-9)
    }

    function test_keysZoom() {
        const v = openViewer()
        const c = v.controller
        const fit = c.scale
        keyClick(Qt.Key_Plus, Qt.ControlModifier)
        fuzzyCompare(c.scale, fit * 1.25, 1e-9)
        keyClick(Qt.Key_Minus, Qt.ControlModifier)
        fuzzyCompare(c.scale, fit, 1e-9)
        keyClick(Qt.Key_1)
        compare(c.scale, 1)
        compare(c.zoomText, "100 %")
        tryCompare(findChild(v.viewer, "viewerDetailImage"), "status", Image.Ready)
        keyClick(Qt.Key_0, Qt.ControlModifier)
        compare(c.scale, fit)
    }

    function test_dragPans() {
        const v = openViewer()
        const c = v.controller
        keyClick(Qt.Key_1)
        const x = c.imageX, y = c.imageY
        mouseDrag(v.area, 300, 300, 120, 80)
        verify(c.imageX > x && c.imageY > y)
        // Never beyond the edge: a long drag stops with the photo's corner at the viewport's.
        mouseDrag(v.area, 100, 100, 3000, 3000)
        compare(c.imageX, 0)
        compare(c.imageY, 0)
        verify(v.viewer.opened) // a drag is no click
    }

    function test_leftAndRightWalkThePhotos() {
        const v = openViewer()
        const c = v.controller
        keyClick(Qt.Key_Right) // the newest: stays
        compare(c.position, 2)
        keyClick(Qt.Key_Left)
        compare(c.position, 1)
        compare(c.fileName, "tall.png")
        keyClick(Qt.Key_Left)
        compare(c.fileName, "wide.png")
        keyClick(Qt.Key_Left)
        compare(c.position, 0)
        verify(!findChild(v.viewer, "viewerPrevious").visible)
        mouseClick(findChild(v.viewer, "viewerNext"))
        compare(c.position, 1)
    }

    function test_escapeClosesAndTheFocusGoesBack() {
        const v = openViewer()
        verify(!v.tile.activeFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(v.viewer, "opened", false)
        tryVerify(() => v.tile.activeFocus)
        compare(v.controller.position, -1)
    }

    function test_aClickBesideThePhotoCloses() {
        const v = openViewer()
        const c = v.controller
        mouseClick(v.area, c.imageX + c.imageWidth / 2, c.imageY + c.imageHeight / 2)
        wait(0)
        verify(v.viewer.opened) // on the photo: stays
        mouseClick(v.area, 5, 5)
        tryCompare(v.viewer, "opened", false)
    }

    function test_saveAsHandsOnThePathAndName() {
        const v = openViewer()
        saveSpy.target = v.viewer
        saveSpy.clear()
        mouseClick(findChild(v.viewer, "viewerSaveAs"))
        compare(saveSpy.count, 1)
        verify(saveSpy.signalArguments[0][0].endsWith("newest.png"))
        compare(saveSpy.signalArguments[0][1], "newest.png")

        // The page's save dialog takes it from there.
        const saveAs = findChild(v.page, "viewerSaveAsDialog")
        tryCompare(findChild(saveAs, "saveAsDialog"), "visible", true)
        const target = TestDriver.fileUrl("kept photo")
        saveAs.acceptFile(target)
        const saver = findChild(saveAs, "attachmentSaver")
        tryCompare(saver, "busy", false)
        compare(saver.errorText, "")
        verify(TestDriver.readFile(target).length > 0)
    }

    function test_buttonsAreReachedByTab() {
        const v = openViewer()
        const reached = []
        for (let i = 0; i < 8; ++i) {
            keyClick(Qt.Key_Tab)
            const focused = v.viewer.contentItem.Window.activeFocusItem
            if (focused && focused.objectName.length > 0 && !reached.includes(focused.objectName))
                reached.push(focused.objectName)
        }
        for (const name of ["viewerSaveAs", "viewerOpen", "viewerCopy", "viewerShowInFolder", "viewerClose"])
            verify(reached.includes(name), name + " in " + reached)
    }
}
