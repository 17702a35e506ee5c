import QtQuick
import QtTest
import Vexora.Ui
import VexoraTest

TestCase {
    id: test
    name: "InfoPanels"
    when: windowShown
    visible: true
    width: 1000
    height: 700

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
        TestDriver.addConversation("Team", true, 1, 0)
        TestDriver.addConversation("Ann", false, 2, 0) // pin 100
        TestDriver.addConversation("Bob", false, 2, 0) // pin 101
    }

    // The home screen with the chat `name` open in the right pane.
    function openChat(name) {
        const shell = createTemporaryObject(shellComponent, test)
        verify(shell)
        TestDriver.lifecycle(2)
        TestDriver.lifecycle(4)
        tryCompare(findChild(shell, "homeLoader"), "active", true)
        TestDriver.openConversation(shell.router, name)
        tryVerify(() => chatScreen(shell) !== null && chatScreen(shell).uid === TestDriver.currentUid())
        return shell
    }

    function chatScreen(shell) {
        return findChild(shell, "conversationScreen")
    }

    // Taps the header's avatar, which shows the panel.
    function showPanel(shell) {
        const pane = chatScreen(shell)
        mouseClick(pane, 16 + 18, 28)
        const loader = findChild(pane, "infoPanelLoader")
        tryCompare(loader, "status", Loader.Ready)
        return loader.item
    }

    function rows(panel) {
        return findChild(panel, "participantRows")
    }

    function test_contactPanel_data() {
        return [
            { tag: "with organisation", org: "Acme", line: "srv | Acme" },
            { tag: "without organisation", org: "", line: "srv" },
        ]
    }
    function test_contactPanel(data) {
        TestDriver.setServer("Ann", "srv", data.org)
        const shell = openChat("Ann")
        const panel = showPanel(shell)
        compare(panel.objectName, "contactInfoWidget")
        compare(findChild(panel, "contactPin").text, "100")
        compare(findChild(panel, "contactServerLine").text, data.line)
        compare(findChild(panel, "infoPanelAvatar").radius, 75)
        compare(findChild(findChild(panel, "infoPanelAvatar"), "initials").text, "A")

        // White, 300 wide, the window's height less 105, against the pane's right edge.
        compare(panel.width, 300)
        compare(panel.height, 700 - 105)
        compare(String(panel.color), "#ffffff")
        const pane = chatScreen(shell)
        compare(panel.mapToItem(pane, 0, 0).x + panel.width, pane.width)

        mouseClick(findChild(panel, "infoPanelClose"))
        tryCompare(findChild(pane, "infoPanelLoader"), "active", false)
    }

    function test_groupPanelWaitsForTheDetails() {
        const shell = openChat("Team")
        const panel = showPanel(shell)
        compare(panel.objectName, "groupInfoWidget")
        compare(findChild(findChild(panel, "infoPanelAvatar"), "initials").text, "TE")
        verify(findChild(panel, "participantsSpinner").visible)
        verify(!findChild(panel, "participantCount").visible)
        compare(rows(panel).count, 0)

        TestDriver.deliverGroupDetails("Team", [{ name: "Ann", pin: "100", inRoster: true, isAdmin: true }])

        tryCompare(findChild(panel, "participantCount"), "visible", true)
        verify(!findChild(panel, "participantsSpinner").visible)
        const count = findChild(panel, "participantCount")
        compare(count.text, "1 participants")
        compare(String(count.color), "#235a71")
        compare(rows(panel).count, 1)
        const row = rows(panel).itemAt(0)
        compare(findChild(row, "firstLine").text, "Ann")
        compare(findChild(row, "secondLine").text, "100")
        const badge = findChild(row, "adminBadge")
        verify(badge.visible)
        compare(badge.radius, 4)
        compare(badge.children[0].text, "Group Admin")
        compare(String(badge.border.color), "#008000")
    }

    function test_participantClicks() {
        const shell = openChat("Team")
        const panel = showPanel(shell)
        const groupUid = TestDriver.currentUid()
        TestDriver.deliverGroupDetails("Team", [
            { name: "Stranger", pin: "555", inRoster: false, isAdmin: false },
            { name: "Ann", pin: "100", inRoster: true, isAdmin: false },
        ])
        tryCompare(rows(panel), "count", 2)
        const stranger = rows(panel).itemAt(0)
        compare(findChild(stranger, "firstLine").text, "555")
        compare(findChild(stranger, "secondLine").text, "~Stranger")
        verify(!findChild(stranger, "adminBadge").visible)

        mouseClick(stranger)
        compare(TestDriver.currentUid(), groupUid)
        compare(chatScreen(shell).uid, groupUid)
        verify(findChild(chatScreen(shell), "infoPanelLoader").active)

        const registered = TestDriver.registrySize()
        mouseClick(rows(panel).itemAt(1))
        compare(TestDriver.currentUid(), "0000000100")
        // Ann's own chat, with her messages, replaces the group's.
        compare(TestDriver.registrySize(), registered)
        tryVerify(() => chatScreen(shell).uid === "0000000100")
        tryCompare(findChild(chatScreen(shell), "conversationTitle"), "text", "Ann")
        verify(!findChild(chatScreen(shell), "infoPanelLoader").active)
    }
}
