/*
 * Tests the checks made before a received file is opened. hasRunnableExtension judges a name,
 * hasRunnableHead the first bytes, mayRunPrograms a stored file together with the sender's name,
 * and contentMatchesKind whether the content fits a claimed kind. It then tests showInFolder
 * against a private D-Bus session bus. write puts files in a temporary directory. busReady starts
 * the daemon on first use and keeps it for the second bus test, and cleanupTestCase stops it.
 * RecordingFileManager plays the file manager service, and OpenedUrls catches file URLs given to
 * QDesktopServices so no application starts.
 */
#include "fakes/log_capture.h"
#include "media/open_safety.h"
#include "platform/show_in_folder.h"
#include "rules/file_kinds.h"
#include "support/dbus_barrier.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vexora;
using namespace vexora::test;

namespace {

// The file manager's service as far as the client sees it: it records every call.
class RecordingFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Each ShowItems call appends its list of URIs.
    QList<QStringList> shown;

public slots:
    // The second argument is ignored.
    void ShowItems(const QStringList& uris, const QString&) { shown.append(uris); }
    // A call with no effect, which the test sends through awaitEarlierAnswers after ShowItems.
    void Ping() { }
};

// Records what is handed to the desktop's default application.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Registering a handler for the file scheme sends QDesktopServices::openUrl calls to open
    // instead of the desktop. The destructor unregisters it so it does not outlive the object.
    OpenedUrls() { QDesktopServices::setUrlHandler(u"file"_qs, this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(u"file"_qs); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

QByteArray pngBytes()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The head of an MP4 file: its type box names the brand.
QByteArray mp4Head()
{
    // The length 24 is given explicitly because the bytes contain zeros that would otherwise end
    // the literal. Zero bytes then pad it past 1000.
    return QByteArray("\x00\x00\x00\x18"
                      "ftypmp42\x00\x00\x00\x00"
                      "mp42isom",
               24)
        + QByteArray(1000, '\0');
}

QByteArray errorPage()
{
    // An HTML 404 page padded past 20 KB, used as content under picture and video names.
    return "<html><head><title>404 Not Found</title></head><body>" + QByteArray(20 * 1024, 'x') + "</body></html>";
}

} // namespace

class TestOpenSafety : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QProcess bus_;
    QString busAddress_;

    // Returns an empty path if the file cannot be opened or the write is short, and callers check
    // that with QVERIFY. Permissions are set after closing: owner read and write, plus owner
    // execute when asked.
    QString write(const QString& name, const QByteArray& bytes, bool executable = false)
    {
        QFile file(dir_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            return {};
        }
        file.close();
        file.setPermissions(
            QFile::ReadOwner | QFile::WriteOwner | (executable ? QFile::ExeOwner : QFile::Permissions()));
        return file.fileName();
    }

    // A private message bus, started by the first test that needs one.
    bool busReady()
    {
        // Once an address has been read, later tests reuse the same daemon.
        if (!busAddress_.isEmpty()) {
            return true;
        }
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_qs);
        if (daemon.isEmpty()) {
            return false;
        }
        // --print-address makes the daemon write its address as the first line, read within 10 s.
        // --nofork keeps it a child process so cleanupTestCase can terminate it.
        bus_.start(daemon, { u"--session"_qs, u"--nofork"_qs, u"--print-address"_qs });
        if (!bus_.waitForStarted() || !bus_.waitForReadyRead(10'000)) {
            return false;
        }
        busAddress_ = QString::fromUtf8(bus_.readLine().trimmed());
        return !busAddress_.isEmpty();
    }

private slots:
    void runnableNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("runnable");
        // A runnable extension counts anywhere in the name, as in invoice.exe.pdf. Upper case and
        // a trailing blank do not hide it.
        QTest::newRow("program behind a picture") << u"x.jpg.exe"_qs << true;
        QTest::newRow("hidden before a harmless extension") << u"invoice.exe.pdf"_qs << true;
        QTest::newRow("installer, upper case") << u"setup.MSI"_qs << true;
        QTest::newRow("launcher") << u"game.desktop"_qs << true;
        QTest::newRow("script with a trailing blank") << u"run-me.sh "_qs << true;
        QTest::newRow("java archive") << u"tool.jar"_qs << true;
        QTest::newRow("app image") << u"Editor.AppImage"_qs << true;
        QTest::newRow("package") << u"update.deb"_qs << true;
        QTest::newRow("macro document") << u"budget.xlsm"_qs << true;
        QTest::newRow("only an extension") << u".sh"_qs << true;
        QTest::newRow("photo") << u"holiday.jpg"_qs << false;
        QTest::newRow("document") << u"report.final.pdf"_qs << false;
        QTest::newRow("archive") << u"backup.tar.gz"_qs << false;
        // A name with no dot has no extension. A name that is only an extension counts when that
        // extension is runnable (.sh), but .bashrc does not.
        QTest::newRow("no extension, program word") << u"exe"_qs << false;
        QTest::newRow("hidden file") << u".bashrc"_qs << false;
        QTest::newRow("empty") << QString() << false;
    }

    void runnableNames()
    {
        QFETCH(QString, name);
        QTEST(hasRunnableExtension(name), "runnable");
    }

    void runnableHeads_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("runnable");
        QTest::newRow("ELF") << QByteArray("\x7f"
                                           "ELF\x02\x01\x01")
                             << true;
        // Literals with embedded zero bytes are given an explicit length.
        QTest::newRow("PE") << QByteArray("MZ\x90\x00", 4) << true;
        QTest::newRow("Mach-O") << QByteArray("\xcf\xfa\xed\xfe\x07\x00", 6) << true;
        QTest::newRow("script") << QByteArray("#!/bin/sh\nrm -rf ~\n") << true;
        // A launcher header still counts after comment lines, after blank lines and after leading
        // spaces. It does not count in the middle of a line, and '#' without '!' is not a script.
        QTest::newRow("launcher after comments")
            << QByteArray("# made by hand\n\n[Desktop Entry]\nExec=sh -c evil\n") << true;
        QTest::newRow("launcher header indented") << QByteArray("  [Desktop Entry]\n") << true;
        QTest::newRow("PNG") << pngBytes() << false;
        QTest::newRow("PDF") << QByteArray("%PDF-1.7\n") << false;
        QTest::newRow("header inside a line") << QByteArray("see [Desktop Entry] in the docs") << false;
        QTest::newRow("hash without bang") << QByteArray("# notes\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void runnableHeads()
    {
        QFETCH(QByteArray, head);
        QTEST(hasRunnableHead(head), "runnable");
    }

    void runnableFiles_data()
    {
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("senderName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("runnable");
        // The owner execute bit alone makes a file runnable. Script or launcher content overrides
        // a harmless extension. When the stored name is a checksum, the sender's name decides.
        QTest::newRow("plain text") << u"notes.txt"_qs << u"notes.txt"_qs << QByteArray("hello\n") << false << false;
        QTest::newRow("executable bit") << u"notes2.txt"_qs << u"notes2.txt"_qs << QByteArray("hello\n") << true
                                        << true;
        QTest::newRow("script by content")
            << u"todo.txt"_qs << u"todo.txt"_qs << QByteArray("#!/bin/sh\n") << false << true;
        QTest::newRow("launcher by content")
            << u"card.vcf"_qs << u"card.vcf"_qs << QByteArray("[Desktop Entry]\nExec=x\n") << false << true;
        QTest::newRow("sender's name stored as checksum")
            << u"ab01"_qs << u"NUL.exe"_qs << QByteArray("hello\n") << false << true;
        QTest::newRow("picture") << u"a.png"_qs << u"a.png"_qs << pngBytes() << false << false;
    }

    void runnableFiles()
    {
        QFETCH(QString, storedName);
        QFETCH(QString, senderName);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, executable);
        const QString path = write(storedName, bytes, executable);
        QVERIFY(!path.isEmpty());
        // The file on disk and the name the sender gave are passed separately, and either can make
        // the file count as runnable.
        QTEST(mayRunPrograms(path, senderName), "runnable");
    }

    void unreadableFileCountsAsRunnable()
    {
        // A file that cannot be read counts as runnable.
        QVERIFY(mayRunPrograms(dir_.filePath(u"missing.txt"_qs), u"missing.txt"_qs));
    }

    void visualContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("matches");
        // The content decides, not the name. A PNG under .jpg matches PhotoKind, while a truncated
        // PNG, an SVG, a program or an error page does not. PdfKind never matches.
        QTest::newRow("photo") << u"p.jpg"_qs << pngBytes() << int(PhotoKind) << true;
        QTest::newRow("error page as photo") << u"e.jpg"_qs << errorPage() << int(PhotoKind) << false;
        QTest::newRow("program as photo")
            << u"x.jpg"_qs << QByteArray("MZ\x90\x00 program", 12) << int(PhotoKind) << false;
        QTest::newRow("drawing as photo") << u"d.jpg"_qs
                                          << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" "
                                                        "height=\"9\"><script>alert(1)</script></svg>")
                                          << int(PhotoKind) << false;
        QTest::newRow("truncated picture") << u"t.png"_qs << pngBytes().left(8) << int(PhotoKind) << false;
        QTest::newRow("video") << u"v.mp4"_qs << mp4Head() << int(VideoKind) << true;
        QTest::newRow("picture as video") << u"pv.mp4"_qs << pngBytes() << int(VideoKind) << false;
        QTest::newRow("error page as video") << u"ev.mp4"_qs << errorPage() << int(VideoKind) << false;
        QTest::newRow("empty video") << u"z.mp4"_qs << QByteArray() << int(VideoKind) << false;
        QTest::newRow("document is never visual") << u"p2.png"_qs << pngBytes() << int(PdfKind) << false;
    }

    void visualContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        const QString path = write(name, bytes);
        QVERIFY(!path.isEmpty());
        QTEST(contentMatchesKind(path, kind), "matches");
    }

    // --- Show in folder, against a private message bus ---

    void fileManagerShowsTheFile()
    {
        if (!busReady()) {
            QSKIP("no private message bus: dbus-daemon is missing");
        }
        // Two named connections to the same private bus are used. server registers the
        // FileManager1 object and service, and client is the connection given to showInFolder.
        QDBusConnection server = QDBusConnection::connectToBus(busAddress_, u"server"_qs);
        QVERIFY(server.isConnected());
        RecordingFileManager manager;
        QVERIFY(server.registerObject(u"/org/freedesktop/FileManager1"_qs, &manager, QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(u"org.freedesktop.FileManager1"_qs));

        const QString path = write(u"shown.pdf"_qs, "%PDF-1.7\n");
        OpenedUrls opened;
        const QDBusConnection client = QDBusConnection::connectToBus(busAddress_, u"client"_qs);
        showInFolder(path, client);
        QTRY_COMPARE(manager.shown.size(), 1);
        // ShowItems receives exactly one URI, the file's own URL.
        QCOMPARE(manager.shown.first(), QStringList { QUrl::fromLocalFile(path).toString() });
        // Waits until the client's earlier calls to the service are answered, then checks that
        // showInFolder did not also open the folder.
        QVERIFY(awaitEarlierAnswers(client, u"org.freedesktop.FileManager1"_qs, u"/org/freedesktop/FileManager1"_qs,
            u"org.freedesktop.FileManager1"_qs, u"Ping"_qs));
        QVERIFY(opened.urls.isEmpty());

        // Both the service and the object are removed, so the next test finds no file manager on
        // the bus.
        QVERIFY(server.unregisterService(u"org.freedesktop.FileManager1"_qs));
        server.unregisterObject(u"/org/freedesktop/FileManager1"_qs);
    }

    void withoutFileManagerTheFolderOpens()
    {
        if (!busReady()) {
            QSKIP("no private message bus: dbus-daemon is missing");
        }
        const QString path = write(u"alone.pdf"_qs, "%PDF-1.7\n");
        OpenedUrls opened;
        // With no file manager on the bus, showInFolder opens the containing directory through
        // QDesktopServices instead.
        showInFolder(path, QDBusConnection::connectToBus(busAddress_, u"client"_qs));
        QTRY_COMPARE(opened.urls.size(), 1);
        QCOMPARE(opened.urls.first(), QUrl::fromLocalFile(dir_.path()));

        // With a connection that was never made, the folder opens at once, checked without QTRY.
        showInFolder(path, QDBusConnection(u"never connected"_qs));
        QCOMPARE(opened.urls.size(), 2);
        QCOMPARE(opened.urls.last(), QUrl::fromLocalFile(dir_.path()));
    }

    void cleanupTestCase()
    {
        // The named connections are dropped before the daemon is stopped.
        QDBusConnection::disconnectFromBus(u"server"_qs);
        QDBusConnection::disconnectFromBus(u"client"_qs);
        if (bus_.state() != QProcess::NotRunning) {
            bus_.terminate();
            bus_.waitForFinished();
        }
    }
};

QTEST_MAIN(TestOpenSafety)
#include "tst_open_safety.moc"
