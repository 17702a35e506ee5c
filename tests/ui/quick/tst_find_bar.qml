import QtQuick
import QtTest
import Vexora.Ui
import VexoraTest

// The find bar of an open conversation: Ctrl+F, "N of M", the moves by key with the list's jump,
// the marks in the bubbles while the bar is open, and Esc back to the composer.
TestCase {
    id: test
    name: "FindBar"
    when: windowShown
    visible: true
    width: 1000
    height: 700

    readonly property int messageRequestType: 5 // the command type of a request for messages

    Component {
        id: pageComponent
        DetailPage {
            width: 650
            height: 700
        }
    }

    Component {
        id: shellComponent
        Shell {
            width: 1000
            height: 700
            router: Router {}
        }
    }

    function init() {
        TestDriver.reset()
        TestDriver.lifecycle(2)
        TestDriver.lifecycle(4)
    }

    function openPage(uid) {
        TestDriver.openConversation(uid)
        const page = createTemporaryObject(pageComponent, test, { uid: uid })
        verify(page)
        tryVerify(() => findChild(page, "messageList").itemAtIndex(0) !== null)
        tryVerify(() => findChild(page, "composerField").activeFocus)
        return page
    }

    // Types into the focused field and lets the search's slices run (they go by the session's clock).
    function type(text) {
        for (const c of text)
            keyClick(c)
        TestDriver.advanceSeconds(0)
    }

    function marked(row) { return row.linkedText.indexOf("background-color") >= 0 }

    // The row `index` stands 40 % up the list, as a quote's jump puts it, and is highlighted.
    function verifyJumpedTo(page, index) {
        const positioned = findChild(page, "positionedList")
        tryVerify(() => positioned.itemPositions.some(p => p.index === index && Math.abs(p.itemLeadingEdge - 0.4) < 0.01),
                  5000, "row " + index + " is not 40 % up the list")
        tryCompare(findChild(page, "messageList").itemAtIndex(index), "highlighted", true)
    }

    function test_findMovesMarksAndCloses() {
        // "Ann says 0" … "Ann says 39", newest at row 0: "says 1" is in 19, 18 … 10 and 1.
        const uid = TestDriver.addConversation("Ann", false, 40, 0)
        const page = openPage(uid)
        const bar = findChild(page, "findBar")
        const field = findChild(page, "findField")
        const count = findChild(page, "findCount")
        const list = findChild(page, "messageList")
        verify(!bar.visible)

        keySequence("Ctrl+F")
        verify(bar.visible)
        tryCompare(field, "activeFocus", true)
        type("says 1")
        tryCompare(count, "text", "1 of 11")
        verifyJumpedTo(page, 20) // "says 19"
        verify(marked(list.itemAtIndex(20)))

        keyClick(Qt.Key_Return)
        compare(count.text, "2 of 11")
        verifyJumpedTo(page, 21)
        keyClick(Qt.Key_F3)
        compare(count.text, "3 of 11")
        verifyJumpedTo(page, 22)
        keyClick(Qt.Key_F3, Qt.ShiftModifier)
        compare(count.text, "2 of 11")
        keyClick(Qt.Key_Return, Qt.ShiftModifier)
        compare(count.text, "1 of 11")
        verifyJumpedTo(page, 20)
        const row = list.itemAtIndex(20)
        verify(marked(row))
        verify(!marked(list.itemAtIndex(19))) // "says 20"

        keyClick(Qt.Key_Escape)
        verify(!bar.visible)
        tryCompare(findChild(page, "composerField"), "activeFocus", true)
        verify(!marked(list.itemAtIndex(20)))

        // Opened again, the bar starts empty.
        keySequence("Ctrl+F")
        tryCompare(field, "activeFocus", true)
        compare(field.text, "")
        compare(count.text, "")
    }

    function test_noMatchOffersOlderMessages() {
        const page = openPage(TestDriver.addConversation("Ann", false, 3, 0))
        keySequence("Ctrl+F")
        type("lunch")
        tryCompare(findChild(page, "findCount"), "text", "No messages found")
        const older = findChild(page, "findOlderMessages")
        verify(older.visible)
        compare(older.text, "Search older messages")
        const requests = () => TestDriver.sentTypes().filter(t => t === messageRequestType).length
        const requestsBefore = requests()
        waitForItemPolished(older.parent) // the bar's row makes room for it
        mouseClick(older)
        compare(requests(), requestsBefore + 1)
        tryCompare(older, "visible", false) // asked; it waits for the phone's answer
        // Typing goes on meanwhile.
        compare(findChild(page, "findField").activeFocus, true)
    }

    function test_controlsAreNamedAndReachable() {
        const page = openPage(TestDriver.addConversation("Ann", false, 3, 0))
        keySequence("Ctrl+F")
        const names = TestDriver.accessibleNames(page)
        for (const name of ["Find in conversation", "Older match", "Newer match", "Close search"])
            verify(names.some(n => n.endsWith(":" + name)), name + " in " + names)
        for (const name of ["findOlder", "findNewer", "findClose"])
            verify(findChild(page, name).activeFocusOnTab, name)
        mouseClick(findChild(page, "findClose"))
        verify(!findChild(page, "findBar").visible)
    }

    function test_ctrlFSearchesTheListUntilAConversationIsOpen() {
        TestDriver.reset() // the shell makes its session's link itself
        TestDriver.addConversation("Ann", false, 2, 0)
        const shell = createTemporaryObject(shellComponent, test)
        TestDriver.lifecycle(2)
        TestDriver.lifecycle(4)
        tryCompare(findChild(shell, "homeLoader"), "active", true)
        tryVerify(() => findChild(shell, "conversationList") !== null)
        const list = findChild(shell, "conversationList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        const listSearch = findChild(shell, "searchField")

        keySequence("Ctrl+F")
        tryCompare(listSearch, "activeFocus", true)

        mouseClick(list.itemAtIndex(0))
        tryVerify(() => findChild(shell, "findField") !== null)
        keySequence("Ctrl+F")
        tryCompare(findChild(shell, "findField"), "activeFocus", true)
        verify(!listSearch.activeFocus)
        keySequence("Ctrl+K") // still the list's
        tryCompare(listSearch, "activeFocus", true)
    }
}
