/*
 * Checks the transfer helpers without any network. It covers how an upload Location header
 * resolves against the server URL, how the offset header parses, how the response reader strips
 * HTTP framing, how request heads are built, and how a received name becomes a local file name.
 * Most checks are data-driven: each _data slot fills a table, and the slot of the same name
 * fetches one row at a time. The framing test feeds a trickle device one byte at a time and drains
 * the reader after each byte, so the reader's state must hold at any split point.
 */
#include "support/trickle_device.h"
#include "transfer/custom_tus_client.h"
#include "transfer/http_response_reader.h"
#include "transfer/https_connection.h"
#include "transfer/transfer_paths.h"

#include <QTest>

using namespace vexora;

using Trickle = test::TrickleDevice;

class TransferPathsTest : public QObject {
    Q_OBJECT

private slots:
    void locationNamesTheUploadUrl_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absolute") << QByteArray("https://127.0.0.1:4000/abc") << u"https://127.0.0.1:4000/abc"_qs;
        // A Location is accepted only on the same scheme, host and port as the base; any other
        // origin gives an empty URL, which prints as an empty string.
        QTest::newRow("other host refused") << QByteArray("https://files.example:4000/x/abc") << QString();
        QTest::newRow("other port refused") << QByteArray("https://127.0.0.1:9/abc") << QString();
        QTest::newRow("other scheme refused") << QByteArray("http://127.0.0.1:4000/abc") << QString();
        QTest::newRow("path only") << QByteArray("/files/abc") << u"https://127.0.0.1:4000/files/abc"_qs;
        // Only the text before the first comma counts, trimmed of blanks, so ",/abc" leaves
        // nothing and is refused.
        QTest::newRow("path and comma") << QByteArray("/files/abc,xyz") << u"https://127.0.0.1:4000/files/abc"_qs;
        QTest::newRow("absolute and comma")
            << QByteArray(" https://127.0.0.1:4000/x , /y") << u"https://127.0.0.1:4000/x"_qs;
        // A bare name resolves against the base path "/", giving "/abc".
        QTest::newRow("bare name") << QByteArray("abc") << u"https://127.0.0.1:4000/abc"_qs;
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("only a comma") << QByteArray(",/abc") << QString();
    }

    void locationNamesTheUploadUrl()
    {
        QFETCH(QByteArray, location);
        QFETCH(QString, expected);
        const QUrl url = CustomTusClient::resolveLocation(QUrl(u"https://127.0.0.1:4000/"_qs), location);
        QCOMPARE(url.toString(), expected);
    }

    void mediaUrlIsTheLastPathSegment()
    {
        QCOMPARE(CustomTusClient::lastPathSegment(QUrl(u"https://127.0.0.1:4000/files/abc"_qs)), u"abc"_qs);
        // The name becomes the path directly under the given origin, so "abc" turns into "/abc" on
        // port 47442.
        QCOMPARE(objectDownloadUrl(QUrl(u"https://127.0.0.1:47442"_qs), u"abc"_qs).toString(),
            u"https://127.0.0.1:47442/abc"_qs);
    }

    void offsetHeader_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("expected"); // -1: none
        QTest::newRow("number") << QByteArray("10485760") << qint64(10485760);
        // A list keeps its first value, as the Location rows do.
        QTest::newRow("before comma") << QByteArray("12, 99") << qint64(12);
        QTest::newRow("missing") << QByteArray() << qint64(-1);
        QTest::newRow("negative") << QByteArray("-1") << qint64(-1);
        QTest::newRow("text") << QByteArray("ten") << qint64(-1);
    }

    void offsetHeader()
    {
        QFETCH(QByteArray, header);
        QFETCH(qint64, expected);
        // parseOffset gives an optional, and value_or(-1) folds "no offset" into the table's -1
        // marker.
        QCOMPARE(CustomTusClient::parseOffset(header).value_or(-1), expected);
    }

    void responseFramingIsTakenOff_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("failed");
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        QTest::newRow("declared length") << ok + "Content-Length: 5\r\n\r\nhello" << false << 200 << QByteArray("hello")
                                         << true << false;
        QTest::newRow("chunked, extension and trailer")
            << ok + "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\nX-T: 1\r\n\r\n"
            << false << 200 << QByteArray("hello") << true << false;
        // When both headers appear, chunked framing wins and the length of 9 is ignored; header
        // names match regardless of case.
        QTest::newRow("chunked wins over a length")
            << ok + "content-length: 9\r\ntransfer-encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n"
            << false << 200 << QByteArray("hi") << true << false;
        // A 1xx interim answer is skipped, and status reports the final 200.
        QTest::newRow("interim answer first") << "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nhi"
                                              << false << 200 << QByteArray("hi") << true << false;
        // With no length and no chunking, the body runs until the connection closes, so this row
        // sets closes and is complete only after that.
        QTest::newRow("until the server closes")
            << QByteArray("HTTP/1.0 200 OK\r\n\r\nabc") << true << 200 << QByteArray("abc") << true << false;
        // A close before the declared 10 bytes leaves the body incomplete without an error.
        QTest::newRow("closed early") << ok + "Content-Length: 10\r\n\r\nabc" << true << 200 << QByteArray("abc")
                                      << false << false;
        QTest::newRow("error page") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n") << false << 404
                                    << QByteArray() << true << false;
        QTest::newRow("no status line") << QByteArray("HELLO\r\n\r\n") << false << 0 << QByteArray() << false << true;
        QTest::newRow("bad length") << ok + "Content-Length: -3\r\n\r\n"
                                    << false << 200 << QByteArray() << false << true;
        QTest::newRow("bad chunk size") << ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"
                                        << false << 200 << QByteArray() << false << true;
        // Chunk size 1 is followed by "ab": the one byte "a" is delivered, and the missing CRLF
        // after it is the error.
        QTest::newRow("chunk overruns") << ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nab\r\n"
                                        << false << 200 << QByteArray("a") << false << true;
        QTest::newRow("unknown coding") << ok + "Transfer-Encoding: gzip\r\n\r\n"
                                        << false << 200 << QByteArray() << false << true;
        QTest::newRow("endless header line")
            << ok + "X: " + QByteArray(20'000, 'a') << false << 200 << QByteArray() << false << true;
    }

    // Byte by byte, so that every line and chunk is also seen cut at every place.
    void responseFramingIsTakenOff()
    {
        QFETCH(QByteArray, response);
        QFETCH(bool, closes);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, complete);
        QFETCH(bool, failed);
        Trickle connection;
        HttpResponseReader reader;
        QByteArray received;
        // A 4-byte buffer makes any body longer than 4 bytes take several readBody calls.
        char piece[4];
        const auto take = [&] {
            // After the head is complete, readHead is no longer called; while it returns false,
            // the body is left unread until a later byte completes the head.
            if (reader.headComplete() || reader.readHead(connection)) {
                // Reading continues until readBody returns zero or less, so all bytes available so
                // far are collected before the next byte arrives.
                for (qint64 length; (length = reader.readBody(connection, piece, sizeof piece)) > 0;) {
                    received.append(piece, length);
                }
            }
        };
        for (const char byte : response) {
            connection.arrive(QByteArray(1, byte));
            take();
        }
        if (closes) {
            // The close comes only after every byte, and take runs again so that a body ended by
            // the close can finish.
            reader.connectionClosed();
            take();
        }
        QCOMPARE(reader.status(), status);
        QCOMPARE(received, body);
        QCOMPARE(reader.bodyComplete(), complete);
        // Failure means any non-empty error text; status still shows the status line read, or 0
        // when there was none.
        QCOMPARE(!reader.error().isEmpty(), failed);
    }

    void requestHeadsCarryOnlyTheirOwnHeaders_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<qint64>("bodyLength");
        QTest::addColumn<QByteArray>("expected");
        // Host carries the port, the path comes from the URL, and the given headers follow in the
        // order listed.
        const QByteArray start = " /files/abc HTTP/1.1\r\nHost: 127.0.0.1:4000\r\nTus-Resumable: 1.0.0\r\n"
                                 "Upload-Offset: 10485760\r\n";
        QTest::newRow("PATCH with its body length")
            << QByteArray("PATCH") << qint64 { 1 } << "PATCH" + start + "Content-Length: 1\r\n\r\n";
        QTest::newRow("empty POST says so")
            << QByteArray("POST") << qint64 { 0 } << "POST" + start + "Content-Length: 0\r\n\r\n";
        // A bodyLength of -1 leaves out Content-Length entirely, while 0 still sends
        // "Content-Length: 0".
        QTest::newRow("HEAD has no length") << QByteArray("HEAD") << qint64 { -1 } << "HEAD" + start + "\r\n";
    }

    void requestHeadsCarryOnlyTheirOwnHeaders()
    {
        QFETCH(QByteArray, method);
        QFETCH(qint64, bodyLength);
        QFETCH(QByteArray, expected);
        const HttpsConnection::Headers headers { { "Tus-Resumable", "1.0.0" }, { "Upload-Offset", "10485760" } };
        QCOMPARE(
            HttpsConnection::requestHead(method, QUrl(u"https://127.0.0.1:4000/files/abc"_qs), headers, bodyLength),
            expected);
    }

    void downloadNameIsTheLastComponent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The fallback expected when no usable name remains: the hex form of the bytes passed at
        // the call below.
        const QString hex = u"ab01"_qs;
        QTest::newRow("plain") << u"photo.jpg"_qs << u"photo.jpg"_qs;
        // Only the part after the last slash or backslash remains, so climbing and absolute paths
        // lose their directories.
        QTest::newRow("climbing") << u"../../x"_qs << u"x"_qs;
        QTest::newRow("mixed separators") << u"a/b\\c"_qs << u"c"_qs;
        QTest::newRow("windows path") << u"C:\\Users\\me\\..\\doc.pdf"_qs << u"doc.pdf"_qs;
        QTest::newRow("absolute") << u"/etc/passwd"_qs << u"passwd"_qs;
        // ".", "..", an empty last component and an empty name all fall back to the hex name.
        QTest::newRow("dot dot") << u".."_qs << hex;
        QTest::newRow("dot") << u"a/."_qs << hex;
        QTest::newRow("directory") << u"dir/"_qs << hex;
        QTest::newRow("empty") << QString() << hex;
        QTest::newRow("leading dots kept") << u"..hidden"_qs << u"..hidden"_qs;
        // A colon also ends a component, which removes drive letters and stream prefixes.
        QTest::newRow("drive relative") << u"C:doc.pdf"_qs << u"doc.pdf"_qs;
        QTest::newRow("stream") << u"report.txt:hidden"_qs << u"hidden"_qs;
        // Each character Windows refuses in names, and each control character, becomes one
        // underscore.
        QTest::newRow("refused characters") << u"a<b>c\"d|e?f*g\x01.txt"_qs << u"a_b_c_d_e_f_g_.txt"_qs;
        // Reserved device names are refused with or without an extension and in any letter case:
        // COM and LPT with digits 0 to 9 or superscript 1 to 3, and CONIN$, CONOUT$ and CLOCK$.
        QTest::newRow("device") << u"NUL"_qs << hex;
        QTest::newRow("device with extension") << u"dir/con.txt"_qs << hex;
        QTest::newRow("numbered device") << u"Com1.log"_qs << hex;
        QTest::newRow("not a device") << u"console.txt"_qs << u"console.txt"_qs;
        // Format characters are removed, covering direction overrides, isolates, zero-width
        // spaces, byte order marks and tags, including tags that take two UTF-16 units.
        QTest::newRow("direction override") << u"invoice\u202Efdp.exe"_qs << u"invoicefdp.exe"_qs;
        QTest::newRow("isolates and zero width") << u"\u2066a\u200Bb\u2069.txt\uFEFF"_qs << u"ab.txt"_qs;
        QTest::newRow("tag beyond one unit") << u"a\U000E0041.txt"_qs << u"a.txt"_qs;
        QTest::newRow("only format characters") << u"\u202E\u200B"_qs << hex;
        QTest::newRow("trailing dots and blanks") << u"a.exe. . "_qs << u"a.exe"_qs;
        QTest::newRow("only dots and blanks") << u". . ."_qs << hex;
        QTest::newRow("override hides a trailing dot") << u"a.\u202E"_qs << u"a"_qs;
        QTest::newRow("zero port") << u"COM0"_qs << hex;
        QTest::newRow("printer port nine") << u"lpt9.txt"_qs << hex;
        QTest::newRow("superscript port") << u"COM\u00B9"_qs << hex;
        QTest::newRow("superscript printer") << u"Lpt\u00B3.doc"_qs << hex;
        QTest::newRow("console input") << u"CONIN$"_qs << hex;
        QTest::newRow("console output lower") << u"conout$.txt"_qs << hex;
        QTest::newRow("clock") << u"Clock$"_qs << hex;
        // Device checks ignore trailing dots and blanks and blanks before the extension, so
        // "aux..", "prn .txt" and "nul " still fall back.
        QTest::newRow("device with trailing dots") << u"aux.."_qs << hex;
        QTest::newRow("device with blank before extension") << u"prn .txt"_qs << hex;
        QTest::newRow("device with trailing blank") << u"nul "_qs << hex;
        // The device check runs after format characters are dropped, so a zero-width space cannot
        // disguise CON.
        QTest::newRow("device hidden by format character") << u"C\u200BON.txt"_qs << hex;
        // Only single-digit ports are devices, and the whole base name must match, so COM10 and
        // CONINx are kept.
        QTest::newRow("port past nine kept") << u"COM10"_qs << u"COM10"_qs;
        QTest::newRow("device prefix kept") << u"CONINx"_qs << u"CONINx"_qs;
        // A lone high surrogate does not stop splitting at the separators, and the last component
        // "x" remains.
        QTest::newRow("lone surrogate") << QString(u"a"_qs + QChar(0xD818) + u"/../x"_qs) << u"x"_qs;
    }

    void downloadNameIsTheLastComponent()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // The fallback bytes are fixed to ab01, matching the hex string that the rows expect.
        QCOMPARE(downloadFileName(name, QByteArray::fromHex("ab01")), expected);
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application; the moc include provides
// meta-object code for a QObject class defined in a .cpp file.
QTEST_GUILESS_MAIN(TransferPathsTest)
#include "tst_transfer_paths.moc"
