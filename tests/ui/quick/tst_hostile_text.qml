import QtQuick
import QtTest
import Vexora.Ui
import VexoraTest

// Names and texts from other people put through the real models into every screen that shows
// them: each is drawn literally, as plain text, and nothing is fetched because of it.
TestCase {
    id: test
    name: "HostileText"
    when: windowShown
    visible: true
    width: 1000
    height: 700

    property int refusedBefore: 0
    property int connectionsBefore: 0

    Component {
        id: shellComponent
        Shell {
            width: 1000
            height: 700
            router: Router {}
        }
    }

    Component {
        id: pageComponent
        DetailPage {
            width: 1000
            height: 700
        }
    }

    // Takes its text as markup, as every text item did before: the proof that a markup fetch
    // reaches the counters within the time the checks allow.
    Component {
        id: markupProbe
        Text {
            textFormat: Text.AutoText
        }
    }

    function hostileRows() {
        const address = "http://127.0.0.1:" + TestDriver.listenerPort
        return [
            { tag: "image", value: '<img src="' + address + '/x.png">' },
            { tag: "bold", value: "<b>bold</b>" },
            { tag: "entity", value: "&amp;" },
            { tag: "link", value: '<a href="' + address + '/a">x</a>' },
            { tag: "10,000 characters", value: "<b>" + "w".repeat(9993) + "</b>" },
            { tag: "direction override", value: "abc\u202Efdp.exe" },
        ]
    }

    function init() {
        TestDriver.reset()
        refusedBefore = TestDriver.refusedRequests()
        connectionsBefore = TestDriver.listenerConnections()
    }

    // Every text item showing part of `value` takes it as plain text, and each of `whole` is the
    // whole text of at least one item.
    function verifyLiteral(item, value, whole) {
        const key = value.substring(0, 12)
        const texts = TestDriver.shownTexts(item)
        const showing = texts.filter(t => t.text.indexOf(key) >= 0)
        verify(showing.length > 0, "nothing shows " + key)
        for (const t of showing)
            verify(t.plain, "taken as markup: " + t.objectName + " " + t.text.substring(0, 60))
        for (const expected of whole)
            verify(texts.some(t => t.text === expected), "not shown literally: " + expected.substring(0, 60))
    }

    // No request left the screens: a markup probe's request is refused after anything the
    // screens would have asked for, and it is the only one.
    function verifyNothingFetched(item) {
        const probe = createTemporaryObject(markupProbe, item, {
            text: '<img src="http://127.0.0.1:' + TestDriver.listenerPort + '/probe.png">' })
        verify(probe)
        tryVerify(() => TestDriver.refusedRequests() === refusedBefore + 1, 5000)
        probe.destroy()
        compare(TestDriver.refusedRequests(), refusedBefore + 1)
        compare(TestDriver.listenerConnections(), connectionsBefore)
    }

    function makeHome() {
        const shell = createTemporaryObject(shellComponent, test)
        verify(shell)
        TestDriver.lifecycle(2)
        TestDriver.lifecycle(4)
        tryCompare(findChild(shell, "homeLoader"), "active", true)
        tryVerify(() => findChild(shell, "conversationList") !== null)
        return shell
    }

    function openPage(uid) {
        TestDriver.openConversation(uid)
        const page = createTemporaryObject(pageComponent, test, { uid: uid })
        verify(page)
        const list = findChild(page, "messageList")
        tryVerify(() => list.count === 0 || list.itemAtIndex(0) !== null)
        return page
    }

    function choose(page, index, value) {
        const row = findChild(page, "messageList").itemAtIndex(index)
        mouseMove(row, row.isReceived ? 40 : row.width - 40, row.height / 2)
        tryVerify(() => findChild(row, "contextMenuButton") !== null)
        const button = findChild(row, "contextMenuButton")
        mouseClick(button)
        const menu = findChild(button, "contextMenu")
        tryCompare(menu, "opened", true)
        for (let i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i).objectName === "menuEntry" + value) {
                mouseClick(menu.itemAt(i))
                tryCompare(menu, "visible", false)
                return
            }
        }
        fail("no menu entry " + value)
    }

    function test_conversationList_data() { return hostileRows() }

    function test_conversationList(data) {
        const group = TestDriver.addConversation(data.value, true, 1, 0)
        TestDriver.addGroupMessage(group, data.value, data.value, false)
        const contact = TestDriver.addConversation("Ann", false, 1, 0)
        TestDriver.receiveNewMessage(contact, data.value)
        const shell = makeHome()
        const list = findChild(shell, "conversationList")
        tryCompare(list, "count", 2)
        tryVerify(() => list.itemAtIndex(1) !== null)
        verifyLiteral(shell, data.value, [data.value])
        verifyNothingFetched(shell)
    }

    function test_groupBubbles_data() { return hostileRows() }

    function test_groupBubbles(data) {
        const uid = TestDriver.addConversation("Team", true, 1, 0)
        TestDriver.addGroupMessage(uid, data.value, data.value, false)
        TestDriver.addGroupMessage(uid, data.value, "answer", true)
        const page = openPage(uid)
        tryVerify(() => findChild(page, "quote") !== null)
        const shown = TestDriver.shownTexts(page).filter(t => t.text === data.value)
        // Two sender names, the quoted sender and the quoted text.
        verify(shown.length >= 4, "shown whole " + shown.length + " times")
        verifyLiteral(page, data.value, [data.value])
        verifyNothingFetched(page)
    }

    function test_forwardDialog_data() { return hostileRows() }

    function test_forwardDialog(data) {
        TestDriver.addConversation(data.value, true, 1, 0)
        const uid = TestDriver.addConversation("Host", true, 1, 0)
        const page = openPage(uid)
        choose(page, 0, 4)
        tryCompare(findChild(page, "forwardDialog"), "opened", true)
        const list = findChild(page, "forwardList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        let row = null
        for (let i = 0; i < list.count; ++i) {
            if (list.itemAtIndex(i) && list.itemAtIndex(i).name === data.value)
                row = list.itemAtIndex(i)
        }
        verify(row, "no row for the name")
        mouseClick(findChild(row, "tick_" + data.value))
        tryCompare(findChild(page, "selectedNames"), "text", data.value)
        verifyLiteral(page, data.value, [data.value])
        verifyNothingFetched(page)
    }

    function test_mentionRows_data() { return hostileRows() }

    function test_mentionRows(data) {
        const uid = TestDriver.addConversation("Team", true, 1, 0)
        const page = openPage(uid)
        TestDriver.deliverGroupDetails("Team", [
            { name: data.value, pin: "1001", inRoster: true, isAdmin: false },
            { name: data.value, pin: "1002", inRoster: false, isAdmin: false },
        ])
        const field = findChild(page, "composerField")
        field.forceActiveFocus()
        keyClick("@")
        const rows = findChild(page, "mentionRows")
        tryCompare(rows, "count", 2)
        tryVerify(() => rows.itemAtIndex(1) !== null)
        verifyLiteral(page, data.value, [data.value, "~" + data.value])
        verifyNothingFetched(page)
    }

    function test_messageInfoRecipients_data() { return hostileRows() }

    function test_messageInfoRecipients(data) {
        const uid = TestDriver.addConversation("Team", true, 1, 0)
        const id = ActionsDriver.addSentMessage(uid, "hello team")
        const page = openPage(uid)
        choose(page, 0, 1)
        const popup = findChild(page, "messageInfoPopup")
        tryCompare(popup, "visible", true)
        ActionsDriver.answerRecipients(uid, id, [{ name: data.value, timeRead: 0, timeDelivered: 0 }])
        tryVerify(() => findChild(popup, "recipient0") !== null)
        verifyLiteral(page, data.value, [data.value])
        verifyNothingFetched(page)
    }

    function test_fileTiles_data() { return hostileRows() }

    function test_fileTiles(data) {
        const uid = TestDriver.addConversation("Ann", false, 1, 0)
        TestDriver.addFileMessage(uid, 4, data.value, 1000, data.value)
        const page = openPage(uid)
        tryVerify(() => findChild(page, "tileName") !== null)
        compare(findChild(page, "tileName").text, TestDriver.tileName(data.value))
        verify(TestDriver.shownTexts(page).filter(t => t.objectName === "tileName").every(t => t.plain))
        verifyNothingFetched(page)
    }

    function test_infoPanels_data() { return hostileRows() }

    function test_infoPanels(data) {
        TestDriver.addConversation(data.value, true, 1, 0)
        const shell = makeHome()
        TestDriver.openConversation(shell.router, data.value)
        const pane = findChild(shell, "conversationScreen")
        tryVerify(() => pane !== null && pane.uid === TestDriver.currentUid())
        tryCompare(findChild(pane, "conversationTitle"), "text", data.value)
        TestDriver.deliverGroupDetails(data.value, [
            { name: data.value, pin: "1001", inRoster: true, isAdmin: true },
            { name: data.value, pin: "1002", inRoster: false, isAdmin: false },
        ])
        mouseClick(pane, 16 + 18, 28)
        const loader = findChild(pane, "infoPanelLoader")
        tryCompare(loader, "status", Loader.Ready)
        const rows = findChild(loader.item, "participantRows")
        tryCompare(rows, "count", 2)
        tryVerify(() => rows.itemAt(1) !== null)
        verifyLiteral(shell, data.value, [data.value, "~" + data.value])
        verifyNothingFetched(shell)
    }

    function test_contactPanel_data() { return hostileRows() }

    function test_contactPanel(data) {
        TestDriver.addConversation(data.value, false, 1, 0)
        TestDriver.setServer(data.value, data.value, data.value)
        const shell = makeHome()
        TestDriver.openConversation(shell.router, data.value)
        const pane = findChild(shell, "conversationScreen")
        tryVerify(() => pane !== null && pane.uid === TestDriver.currentUid())
        mouseClick(pane, 16 + 18, 28)
        const loader = findChild(pane, "infoPanelLoader")
        tryCompare(loader, "status", Loader.Ready)
        compare(findChild(loader.item, "contactServerLine").text, data.value + " | " + data.value)
        verifyLiteral(shell, data.value, [data.value, data.value + " | " + data.value])
        verifyNothingFetched(shell)
    }

    function test_contactsPage_data() { return hostileRows() }

    function test_contactsPage(data) {
        TestDriver.setContacts([data.value])
        const shell = makeHome()
        mouseClick(findChild(shell, "newChatButton"))
        tryCompare(findChild(shell, "contactPageLoader"), "status", Loader.Ready)
        const contacts = findChild(shell, "contactList")
        tryCompare(contacts, "count", 1)
        tryVerify(() => contacts.itemAtIndex(0) !== null)
        verifyLiteral(shell, data.value, [data.value])
        verifyNothingFetched(shell)
    }
}
