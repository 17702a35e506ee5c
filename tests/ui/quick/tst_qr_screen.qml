import QtQuick
import QtTest
import Vexora.Ui
import VexoraTest

TestCase {
    id: test
    name: "QrScreen"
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
    }

    // The render loop releases a destroyed image's texture in the next frame; this file runs
    // last, so without that frame the run would end with the code's texture still held.
    function cleanupTestCase() {
        waitForRendering(test, 1000)
    }

    function makeShell() {
        const shell = createTemporaryObject(shellComponent, test)
        verify(shell)
        return shell
    }

    function stateText(shell) {
        const text = findChild(shell, "stateText")
        return text.visible ? text.text : ""
    }

    function test_splashUntilTheFirstValue() {
        TestDriver.answerQrRequests = false
        const shell = makeShell()
        compare(TestDriver.qrRequests, 1)
        compare(stateText(shell), "Vexora Desktop")
        wait(0)
        compare(stateText(shell), "Vexora Desktop")
    }

    // The QR screen's first frame waits for none of the screens behind it; they compile right
    // after it, every one of them.
    function test_screensBehindCompileAfterTheFirstFrame() {
        failOnWarning(/did not compile/)
        const preloader = findChild(makeShell(), "pagePreloader")
        verify(!preloader.done)
        tryCompare(preloader, "done", true)
    }

    Component {
        id: preloaderComponent
        PagePreloader {}
    }

    function test_aScreenThatFailsToCompileIsReportedAndPassed() {
        ignoreWarning(/^A screen did not compile: .*NoSuchScreen\.qml/)
        const preloader = createTemporaryObject(preloaderComponent, test, { sources: ["NoSuchScreen.qml"] })
        tryCompare(preloader, "done", true)
    }

    function test_progressStates_data() {
        return [
            { tag: "requesting", values: [0], text: "Generating QR code..." },
            { tag: "pairing", values: [2], text: "Pairing with mobile device..." },
            { tag: "fetching", values: [2, 3], text: "Fetching data from mobile device..." },
            { tag: "reconnecting", values: [2, 5], text: "Reconnecting..." },
        ]
    }
    function test_progressStates(data) {
        const shell = makeShell()
        tryCompare(findChild(shell, "stateText"), "text", "Generating QR code...")
        for (const value of data.values)
            TestDriver.lifecycle(value)
        tryCompare(findChild(shell, "stateText"), "text", data.text)
        verify(!findChild(shell, "qrView").visible)
        verify(!findChild(shell, "homeLoader").active)
    }

    function test_codeShowsWithVersionLine() {
        const shell = makeShell()
        TestDriver.deliverCode("QUJD+/=")
        const view = findChild(shell, "qrView")
        tryCompare(view, "visible", true)
        verify(!findChild(shell, "stateText").visible)
        const image = findChild(shell, "qrImage")
        compare(String(image.source), "image://qr/QUJD%2B%2F%3D%3A195-140")
        tryCompare(image, "status", Image.Ready)
        compare(findChild(shell, "versionLine").text, "1.0.0 (v38)")
    }

    function test_unusedCodeIsReplacedAfter540Seconds() {
        const shell = makeShell()
        TestDriver.deliverCode("first")
        tryCompare(findChild(shell, "qrView"), "visible", true)
        compare(TestDriver.qrRequests, 1)
        TestDriver.advanceSeconds(539)
        compare(TestDriver.qrRequests, 1)
        TestDriver.advanceSeconds(1)
        compare(TestDriver.qrRequests, 2)
        tryCompare(findChild(shell, "stateText"), "text", "Generating QR code...")
        verify(!findChild(shell, "qrView").visible)
    }

    function test_newerCodeGetsItsOwnPeriod() {
        const shell = makeShell()
        TestDriver.deliverCode("first")
        tryCompare(findChild(shell, "qrView"), "visible", true)
        TestDriver.advanceSeconds(300)
        mouseClick(findChild(shell, "refreshButton"))
        TestDriver.deliverCode("second")
        tryVerify(() => String(findChild(shell, "qrImage").source).startsWith("image://qr/second"))
        compare(TestDriver.qrRequests, 2)
        // The first code's check is gone: the second code stays its full 540 seconds.
        TestDriver.advanceSeconds(539)
        compare(TestDriver.qrRequests, 2)
        TestDriver.advanceSeconds(1)
        compare(TestDriver.qrRequests, 3)
    }

    function test_scannedCodeIsNeverReplaced() {
        const shell = makeShell()
        TestDriver.deliverCode("first")
        tryCompare(findChild(shell, "qrView"), "visible", true)
        TestDriver.lifecycle(2)
        tryCompare(findChild(shell, "stateText"), "text", "Pairing with mobile device...")
        TestDriver.advanceSeconds(2000)
        compare(TestDriver.qrRequests, 1)
        // Even a code shown again later (a new pairing on this screen) is not refreshed.
        TestDriver.deliverCode("second")
        tryCompare(findChild(shell, "qrView"), "visible", true)
        TestDriver.advanceSeconds(600)
        compare(TestDriver.qrRequests, 1)
    }

    function test_refreshButtonShowsProgressThenANewCode() {
        const shell = makeShell()
        TestDriver.deliverCode("first")
        const image = findChild(shell, "qrImage")
        tryCompare(findChild(shell, "qrView"), "visible", true)
        const firstSource = String(image.source)
        mouseClick(findChild(shell, "refreshButton"))
        compare(TestDriver.qrRequests, 2)
        tryCompare(findChild(shell, "stateText"), "text", "Generating QR code...")
        TestDriver.deliverCode("second")
        tryCompare(findChild(shell, "qrView"), "visible", true)
        verify(String(image.source) !== firstSource)
    }

    function test_failedRequestOffersARetry() {
        const shell = makeShell()
        tryCompare(findChild(shell, "stateText"), "text", "Generating QR code...")
        TestDriver.failQrRequest()
        tryCompare(findChild(shell, "failureText"), "visible", true)
        compare(findChild(shell, "failureText").text, "Could not get a QR code")
        verify(!findChild(shell, "qrImage").visible)
        verify(!findChild(shell, "stateText").visible)
        const refresh = findChild(shell, "refreshButton")
        verify(refresh.visible)
        mouseClick(refresh)
        compare(TestDriver.qrRequests, 2)
        tryCompare(findChild(shell, "stateText"), "text", "Generating QR code...")
    }

    function test_unansweredRequestOffersARetry() {
        const shell = makeShell()
        tryCompare(findChild(shell, "stateText"), "text", "Generating QR code...")
        TestDriver.advanceSeconds(19)
        verify(!findChild(shell, "failureText").visible)
        TestDriver.advanceSeconds(1)
        tryCompare(findChild(shell, "failureText"), "visible", true)
        verify(findChild(shell, "refreshButton").visible)
        // A code that still comes is shown.
        TestDriver.deliverCode("late")
        tryCompare(findChild(shell, "qrImage"), "visible", true)
    }

    function test_failureAfterTheCodeKeepsTheCode() {
        const shell = makeShell()
        TestDriver.deliverCode("first")
        tryCompare(findChild(shell, "qrView"), "visible", true)
        TestDriver.failQrRequest()
        wait(0)
        verify(findChild(shell, "qrImage").visible)
    }

    function test_refusedPairingReplacesTheCodeWithARetry() {
        const shell = makeShell()
        TestDriver.deliverCode("first")
        tryCompare(findChild(shell, "qrImage"), "visible", true)
        TestDriver.failPairing()
        tryCompare(findChild(shell, "failureText"), "visible", true)
        compare(findChild(shell, "failureText").text, "Could not pair with the phone")
        verify(!findChild(shell, "qrImage").visible)
        mouseClick(findChild(shell, "refreshButton"))
        compare(TestDriver.qrRequests, 2)
        tryCompare(findChild(shell, "stateText"), "text", "Generating QR code...")
    }

    function test_updateNoticeOpensTheDownloadsPage() {
        const shell = makeShell()
        TestDriver.lifecycle(6)
        const notice = findChild(shell, "updateNotice")
        tryCompare(notice, "visible", true)
        mouseClick(findChild(shell, "updateButton"))
        compare(TestDriver.openedUrls.length, 1)
        verify(TestDriver.openedUrls[0].startsWith("http"))
    }

    function test_reconnectingClosesOneRoute() {
        TestDriver.addConversation("Ann", false, 2, 0)
        const shell = makeShell()
        TestDriver.lifecycle(2)
        TestDriver.lifecycle(4)
        tryCompare(findChild(shell, "homeLoader"), "active", true)
        tryCompare(shell.router, "depth", 1)
        shell.router.pushNamed("/ContactPage")
        compare(shell.router.depth, 2)
        TestDriver.lifecycle(5)
        tryCompare(findChild(shell, "stateText"), "text", "Reconnecting...")
        compare(shell.router.depth, 1)
        compare(shell.router.contactPageOpen, false)
        verify(!findChild(shell, "homeLoader").active)
        TestDriver.lifecycle(4)
        tryCompare(findChild(shell, "homeLoader"), "active", true)
    }
}
