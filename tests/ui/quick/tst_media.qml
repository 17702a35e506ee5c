import QtQuick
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
        verify(!findChild(tile, "runWarning").opened)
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
    }
}
