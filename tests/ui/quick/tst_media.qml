import QtQuick
import QtQuick.Dialogs
import QtTest
import Vexora.Ui
import VexoraTest

TestCase {
    id: test
    name: "Media"
    when: windowShown
    visible: true
    width: 650
    height: 700

    Component {
        id: menuComponent
        Attachment {}
    }
    Component {
        id: pageComponent
        DetailPage {
            width: 650
            height: 700
        }
    }
    SignalSpy {
        id: selectedSpy
        signalName: "selected"
    }

    function init() {
        TestDriver.reset()
        TestDriver.lifecycle(2)
        TestDriver.lifecycle(4) // connected: a send would reach the fake link
    }

    function openPage(uid) {
        TestDriver.openConversation(uid)
        const page = createTemporaryObject(pageComponent, test, { uid: uid })
        verify(page)
        return page
    }

    function entryOpacities(menu) {
        return [findChild(menu, "attachmentEntry0").opacity, findChild(menu, "attachmentEntry1").opacity,
                findChild(menu, "attachmentEntry4").opacity]
    }

    // Photo, Video, Document from top to bottom; the animation brings them in from the bottom.
    function test_menuEntriesComeInFromTheBottom_data() {
        return [
            { tag: "closed", progress: 0, opacities: [0, 0, 0] },
            { tag: "document first", progress: 0.2, opacities: [0, 0, 0.6] },
            { tag: "then video", progress: 0.5, opacities: [0, 0.5, 1] },
            { tag: "photo last", progress: 5 / 6, opacities: [0.5, 1, 1] },
            { tag: "open", progress: 1, opacities: [1, 1, 1] },
        ]
    }

    function test_menuEntriesComeInFromTheBottom(data) {
        const menu = createTemporaryObject(menuComponent, test, { animated: false })
        menu.progress = data.progress // the animation's clock, set by hand
        const shown = entryOpacities(menu)
        for (let i = 0; i < 3; ++i)
            fuzzyCompare(shown[i], data.opacities[i], 0.0001)
        compare(menu.visible, data.progress > 0)
    }

    function test_choosingAnEntryClosesTheMenuAndNamesItsKind() {
        const menu = createTemporaryObject(menuComponent, test)
        selectedSpy.target = menu
        selectedSpy.clear()
        menu.opened = true
        tryCompare(menu, "progress", 1)
        mouseClick(findChild(menu, "attachmentButton4"))
        compare(selectedSpy.count, 1)
        compare(selectedSpy.signalArguments[0][0], 4)
        verify(!menu.opened)
        tryCompare(menu, "progress", 0)
        verify(!menu.visible)
    }

    function test_attachButtonOpensAndClosesTheMenu() {
        const page = openPage(TestDriver.addConversation("Ann", false, 2, 0))
        const menu = findChild(page, "attachmentMenu")
        const button = findChild(page, "attachButton")
        compare(button.Accessible.name, "Attach")
        mouseClick(button)
        verify(menu.opened)
        tryCompare(menu, "progress", 1)
        mouseClick(button)
        verify(!menu.opened)
        tryVerify(() => findChild(page, "composerField").activeFocus)
    }

    function test_menuEntryOpensTheFilePickerOfItsKind() {
        const page = openPage(TestDriver.addConversation("Ann", false, 2, 0))
        mouseClick(findChild(page, "attachButton"))
        const menu = findChild(page, "attachmentMenu")
        tryCompare(menu, "progress", 1)
        mouseClick(findChild(menu, "attachmentButton1"))
        const picker = findChild(page, "filePicker")
        tryCompare(picker, "visible", true)
        compare(picker.title, "Upload video")
        verify(picker.nameFilters[0].indexOf("*.mov") >= 0)
        picker.reject()
        tryCompare(picker, "visible", false)
        tryVerify(() => findChild(page, "composerField").activeFocus)
    }

    function test_fileBubbleShowsItsTileAndTimeRow() {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        TestDriver.addFileMessage(uid, 3, "quarterly report 2026 final.pdf", 1536, "")
        const page = openPage(uid)
        const list = findChild(page, "messageList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        const row = list.itemAtIndex(0)
        tryCompare(findChild(row, "tileName"), "text", "quarterly report 202...")
        compare(findChild(row, "tileDetail").text, "1.50 KB  PDF")
        verify(!findChild(row, "messageText").visible)
        // A PDF waits for its click.
        compare(findChild(row, "tileController").ready, false)
        compare(findChild(row, "tileController").ringLabel, "Download")
    }

    function test_uploadDialogEnterAndCancel() {
        const page = openPage(TestDriver.addConversation("Ann", false, 1, 0))
        const uploads = findChild(page, "uploads")
        uploads.pick(TestDriver.writeFile("notes.txt", 5000), 4)
        const dialog = findChild(page, "uploadDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Upload media")
        compare(findChild(dialog, "uploadName").text, "notes.txt")
        compare(findChild(dialog, "uploadPrimary").Accessible.name, "Upload")
        const caption = findChild(dialog, "uploadCaption")
        tryVerify(() => caption.activeFocus)
        compare(caption.maximumLength, 100)

        keyClick(Qt.Key_Return) // "Upload"; the caption keeps the focus
        verify(uploads.state !== 0)
        verify(caption.activeFocus)
        verify(dialog.opened)
        keyClick(Qt.Key_Return) // sealing or beyond: nothing happens
        verify(dialog.opened)

        mouseClick(findChild(dialog, "uploadCancel"))
        tryCompare(dialog, "opened", false)
        TestDriver.advanceSeconds(60)
        compare(TestDriver.sentTypes().filter(t => t === 4).length, 0)
        compare(TestDriver.messageCount(page.controller.uid), 1)
    }

    // Once sealing has started, neither a stray click beside the dialog nor Esc throws the file away
    // unasked; before, Esc simply closes.
    function test_uploadDialogKeepsStartedWork() {
        const page = openPage(TestDriver.addConversation("Ann", false, 1, 0))
        const uploads = findChild(page, "uploads")
        TestDriver.stallUploads(uploads)
        const dialog = findChild(page, "uploadDialog")
        const caption = findChild(dialog, "uploadCaption")
        uploads.pick(TestDriver.writeFile("notes.txt", 5000), 4)
        tryCompare(dialog, "opened", true)
        tryVerify(() => caption.activeFocus)
        keyClick(Qt.Key_Escape) // nothing sealed yet
        tryCompare(dialog, "opened", false)

        uploads.pick(TestDriver.writeFile("notes.txt", 5000), 4)
        tryCompare(dialog, "opened", true)
        tryVerify(() => caption.activeFocus)
        keyClick(Qt.Key_Enter) // the keypad's Enter acts as Return: "Upload"
        tryCompare(uploads, "state", 3) // uploading to a server that never answers
        mouseClick(page, 5, 5) // a stray click beside the dialog
        verify(dialog.opened)

        const question = findChild(dialog, "discardQuestion")
        keyClick(Qt.Key_Escape)
        tryCompare(question, "opened", true)
        compare(findChild(question, "discardText").text, "Discard this file?")
        keyClick(Qt.Key_Escape) // the question goes, the file stays
        tryCompare(question, "opened", false)
        verify(dialog.opened)
        compare(uploads.state, 3)

        keyClick(Qt.Key_Escape)
        tryCompare(question, "opened", true)
        mouseClick(findChild(question, "discardConfirm"))
        tryCompare(dialog, "opened", false)
        tryCompare(question, "opened", false)
        TestDriver.advanceSeconds(60)
        compare(TestDriver.sentTypes().filter(t => t === 4).length, 0)
    }

    function test_tooLargeFileShowsTheAlert() {
        const page = openPage(TestDriver.addConversation("Ann", false, 1, 0))
        const uploads = findChild(page, "uploads")
        uploads.pick(TestDriver.writeFile("huge.bin", 157286401), 4)
        const alert = findChild(page, "sizeAlert")
        tryCompare(alert, "opened", true)
        compare(alert.title, "Vexora")
        compare(findChild(page, "sizeAlertText").text, "Maximum file size supported is 150 MB")
        verify(!findChild(page, "uploadDialog").opened)
        mouseClick(findChild(page, "sizeAlertOk"))
        tryCompare(alert, "opened", false)
    }

    // The ready tile of the newest message, with its controller settled.
    function readyTile(page) {
        const list = findChild(page, "messageList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        const row = list.itemAtIndex(0)
        tryVerify(() => findChild(row, "tileController") !== null && findChild(row, "tileController").ready)
        return findChild(row, "mediaTileLoader").item
    }

    function test_runnableFileWaitsForTheWarning() {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        TestDriver.addReadyFileMessage(uid, 4, "notes.txt", "#!/bin/sh\necho hello\n")
        const page = openPage(uid)
        const tile = readyTile(page)
        tile.forceActiveFocus()
        keyClick(Qt.Key_Return)
        const warning = findChild(tile, "runWarning")
        tryCompare(warning, "opened", true)
        compare(findChild(tile, "runWarningText").text, "This file can run programs on your computer")
        compare(findChild(tile, "runWarningText").Accessible.name, "This file can run programs on your computer")
        // The keyboard starts on Cancel, which keeps the file closed; so does Escape.
        tryVerify(() => findChild(tile, "runWarningCancel").activeFocus)
        keyClick(Qt.Key_Space)
        tryCompare(warning, "opened", false)
        compare(tile.controller.confirmingOpen, false)
        tile.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(warning, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(warning, "opened", false)
        compare(TestDriver.openedFiles(), [])
        compare(tile.controller.confirmingOpen, false)

        // Asked again, Tab reaches "Open anyway".
        tile.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(warning, "opened", true)
        tryVerify(() => findChild(tile, "runWarningCancel").activeFocus)
        keyClick(Qt.Key_Tab)
        verify(findChild(tile, "runWarningOpen").activeFocus)
        keyClick(Qt.Key_Space)
        tryCompare(warning, "opened", false)
        compare(TestDriver.openedFiles().length, 1)
        verify(TestDriver.openedFiles()[0].endsWith("/notes.txt"))
    }

    function test_harmlessFileOpensAtOnce() {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        TestDriver.addReadyFileMessage(uid, 4, "minutes.txt", "Minutes of the meeting\n")
        const page = openPage(uid)
        const tile = readyTile(page)
        tile.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(TestDriver.openedFiles().length, 1)
        verify(!findChild(tile, "runWarning")) // never even made
    }

    function test_photoThatIsNoPictureIsAFileRow() {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        TestDriver.addReadyFileMessage(uid, 0, "cat.jpg", "<html><body>404 Not Found</body></html>")
        const page = openPage(uid)
        const tile = readyTile(page)
        compare(tile.controller.visual, false)
        compare(tile.implicitHeight, 50)
        compare(findChild(tile, "tileName").text, "cat.jpg")
    }

    function test_showInFolderIsOnTheReadyTile() {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        TestDriver.addReadyFileMessage(uid, 3, "report.pdf", "%PDF-1.7\n")
        const page = openPage(uid)
        const tile = readyTile(page)
        const button = findChild(tile, "tileShowInFolder")
        verify(button.visible)
        compare(button.Accessible.name, "Show in folder")
        compare(button.focusPolicy, Qt.TabFocus)
        // The row's name keeps clear of the buttons beside it.
        const name = findChild(tile, "tileName")
        const menuButton = findChild(tile, "tileMenuButton")
        verify(name.mapToItem(tile, name.width, 0).x <= menuButton.mapToItem(tile, 0, 0).x)
        // Tab goes from the tile to its menu button, then to its folder button.
        tile.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(menuButton.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(button.activeFocus)
    }

    // A reused row hands its tile the next message's row before it lets the tile go: for a row
    // that holds no file the tile builds nothing, neither a picture's parts nor a file row.
    function test_tileOfARowWithoutAFileBuildsNothing() {
        const uid = TestDriver.addConversation("Ann", false, 1, 0)
        TestDriver.addFileMessage(uid, 1, "clip.mp4", 1536, "")
        const page = openPage(uid)
        const tile = findChild(newestRow(page), "mediaTileLoader").item
        tryVerify(() => findChild(tile, "tileRing") !== null)
        verify(tile.controller.visual)
        tile.messageRow = 1 // the text message before it
        verify(!tile.controller.hasFile)
        for (const part of ["tileRing", "tileStatus", "tileImage", "tilePlay", "tileName", "tileDetail"])
            tryVerify(() => findChild(tile, part) === null, 5000, part)
    }

    // --- Saving attachments ---

    function newestRow(page) {
        const list = findChild(page, "messageList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        return list.itemAtIndex(0)
    }

    function menuValues(menu) {
        const values = []
        for (let i = 0; i < menu.count; ++i)
            values.push(menu.itemAt(i).objectName)
        return values
    }

    function menuEntry(menu, name) {
        for (let i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i).objectName === name)
                return menu.itemAt(i)
        }
        return null
    }

    // A tile's part is shown: made, and visible.
    function shown(item) {
        return item !== null && item.visible
    }

    // The bubble's menu opened from the keyboard, as the Menu key does it.
    function openBubbleMenu(row) {
        row.openMenuAtCorner()
        const menu = findChild(row, "pointerMenu")
        tryCompare(menu, "opened", true)
        return menu
    }

    function test_saveAsIsOfferedOnlyForADownloadedFile() {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        TestDriver.addFileMessage(uid, 3, "report.pdf", 1536, "")
        const page = openPage(uid)
        const row = newestRow(page)
        const tile = findChild(row, "mediaTileLoader").item
        compare(tile.controller.ready, false)
        compare(tile.controller.menuEntries.length, 0)
        // Neither of its buttons is shown.
        verify(!shown(findChild(tile, "tileMenuButton")))
        verify(!shown(findChild(tile, "tileShowInFolder")))
        mouseClick(tile, 150, 25, Qt.RightButton)
        verify(!findChild(tile, "tileMenu"))
        const menu = openBubbleMenu(row)
        verify(menuValues(menu).length > 0)
        verify(menuValues(menu).indexOf("menuEntry8") < 0)
        menu.close()
        // Neither a not-ready tile nor its menu hands out a file to drag.
        compare(tile.controller.uriList, "")
        verify(!findChild(tile, "tileDrag").enabled)
    }

    function test_tileMenuOpensFromMouseAndKeyboard() {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        TestDriver.addReadyFileMessage(uid, 3, "report.pdf", "%PDF-1.7\n")
        const page = openPage(uid)
        const tile = readyTile(page)
        compare(tile.controller.menuEntries.map(e => e.label), ["Save as\u2026", "Show in folder"])
        verify(!findChild(tile, "tileMenu")) // made when first opened

        mouseClick(tile, 100, 25, Qt.RightButton)
        const menu = findChild(tile, "tileMenu")
        tryCompare(menu, "opened", true)
        verify(!findChild(newestRow(page), "pointerMenu")) // the tile's menu, not the bubble's
        compare(menuValues(menu), ["tileMenuEntry1", "tileMenuEntry2"])
        keyClick(Qt.Key_Escape)
        tryCompare(menu, "opened", false)

        tile.forceActiveFocus()
        keyClick(Qt.Key_F10, Qt.ShiftModifier)
        tryCompare(menu, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(menu, "opened", false)
        tile.forceActiveFocus()
        keyClick(Qt.Key_Menu)
        tryCompare(menu, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(menu, "opened", false)

        const button = findChild(tile, "tileMenuButton")
        verify(button.visible)
        mouseClick(button)
        tryCompare(menu, "opened", true)
        menu.close()
        verify(findChild(tile, "tileShowInFolder").visible) // the folder button stays
    }

    // Accepting the dialog copies the downloaded file to the chosen name, as typed.
    function saveThrough(saveAs, content, typed) {
        const dialog = findChild(saveAs, "saveAsDialog")
        tryCompare(dialog, "visible", true)
        compare(dialog.title, "Save as\u2026")
        compare(dialog.fileMode, FileDialog.SaveFile)
        const target = TestDriver.fileUrl(typed)
        saveAs.acceptFile(target)
        const saver = findChild(saveAs, "attachmentSaver")
        tryCompare(saver, "busy", false)
        compare(saver.errorText, "")
        compare(TestDriver.readFile(target), content)
        verify(!dialog.visible)
    }

    function test_saveAsFromTheTileMenu() {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        const content = "%PDF-1.7 quarterly\n"
        TestDriver.addReadyFileMessage(uid, 3, "../quarterly report.pdf", content)
        const page = openPage(uid)
        const tile = readyTile(page)
        mouseClick(findChild(tile, "tileMenuButton"))
        const menu = findChild(tile, "tileMenu")
        tryCompare(menu, "opened", true)
        mouseClick(menuEntry(menu, "tileMenuEntry1"))
        tryCompare(menu, "opened", false)
        const saveAs = findChild(tile, "tileSaveAs")
        // The dialog offers the safe name of the download.
        const offered = decodeURIComponent(findChild(saveAs, "saveAsDialog").selectedFile.toString())
        verify(offered.endsWith("/quarterly report.pdf"), offered)
        saveThrough(saveAs, content, "Q3 report, final")
    }

    function test_saveAsFromTheBubbleMenu() {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        const content = "minutes of the meeting\n"
        TestDriver.addReadyFileMessage(uid, 4, "minutes.txt", content)
        const page = openPage(uid)
        readyTile(page)
        const row = newestRow(page)
        const menu = openBubbleMenu(row)
        const entry = menuEntry(menu, "menuEntry8")
        verify(entry)
        compare(entry.text, "Save as\u2026")
        mouseClick(entry)
        saveThrough(findChild(page, "messageSaveAs"), content, "Protokoll März")
    }

    function test_failedSaveIsToldInOneLine() {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        TestDriver.addReadyFileMessage(uid, 4, "minutes.txt", "minutes\n")
        const page = openPage(uid)
        const tile = readyTile(page)
        tile.controller.chooseMenuEntry(1)
        const saveAs = findChild(tile, "tileSaveAs")
        tryCompare(findChild(saveAs, "saveAsDialog"), "visible", true)
        saveAs.acceptFile(TestDriver.fileUrl("no such folder/minutes.txt"))
        const failure = findChild(saveAs, "saveFailure")
        tryCompare(failure, "opened", true)
        compare(findChild(saveAs, "saveFailureText").text,
                "The file could not be saved there: the folder cannot be written")
        compare(TestDriver.readFile(TestDriver.fileUrl("no such folder/minutes.txt")), "")
    }

    function test_readyTileDragsItsFile() {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        const content = "the notes\n"
        TestDriver.addReadyFileMessage(uid, 4, "my notes ü.txt", content)
        const page = openPage(uid)
        const tile = readyTile(page)
        verify(findChild(tile, "tileDrag").enabled)
        compare(tile.Drag.dragType, Drag.Automatic)
        const uriList = tile.Drag.mimeData["text/uri-list"]
        verify(uriList.startsWith("file:///"))
        verify(uriList.endsWith("/my%20notes%20%C3%BC.txt\r\n"))
        compare(TestDriver.readFile(uriList.trim()), content)
    }
}
