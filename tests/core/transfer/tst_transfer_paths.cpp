#include "transfer/custom_tus_client.h"
#include "transfer/transfer_paths.h"

#include <QTest>

using namespace vexora;

class TransferPathsTest : public QObject {
    Q_OBJECT

private slots:
    void locationNamesTheUploadUrl_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absolute") << QByteArray("https://127.0.0.1:4000/abc") << u"https://127.0.0.1:4000/abc"_qs;
        QTest::newRow("other host refused") << QByteArray("https://files.example:4000/x/abc") << QString();
        QTest::newRow("other port refused") << QByteArray("https://127.0.0.1:9/abc") << QString();
        QTest::newRow("other scheme refused") << QByteArray("http://127.0.0.1:4000/abc") << QString();
        QTest::newRow("path only") << QByteArray("/files/abc") << u"https://127.0.0.1:4000/files/abc"_qs;
        QTest::newRow("path and comma") << QByteArray("/files/abc,xyz") << u"https://127.0.0.1:4000/files/abc"_qs;
        QTest::newRow("absolute and comma")
            << QByteArray(" https://127.0.0.1:4000/x , /y") << u"https://127.0.0.1:4000/x"_qs;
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
        QCOMPARE(objectDownloadUrl(QUrl(u"https://127.0.0.1:47442"_qs), u"abc"_qs).toString(),
            u"https://127.0.0.1:47442/abc"_qs);
    }

    void offsetHeader_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("expected"); // -1: none
        QTest::newRow("number") << QByteArray("10485760") << qint64(10485760);
        QTest::newRow("before comma") << QByteArray("12, 99") << qint64(12);
        QTest::newRow("missing") << QByteArray() << qint64(-1);
        QTest::newRow("negative") << QByteArray("-1") << qint64(-1);
        QTest::newRow("text") << QByteArray("ten") << qint64(-1);
    }

    void offsetHeader()
    {
        QFETCH(QByteArray, header);
        QFETCH(qint64, expected);
        QCOMPARE(CustomTusClient::parseOffset(header).value_or(-1), expected);
    }

    void downloadNameIsTheLastComponent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QString hex = u"ab01"_qs;
        QTest::newRow("plain") << u"photo.jpg"_qs << u"photo.jpg"_qs;
        QTest::newRow("climbing") << u"../../x"_qs << u"x"_qs;
        QTest::newRow("mixed separators") << u"a/b\\c"_qs << u"c"_qs;
        QTest::newRow("windows path") << u"C:\\Users\\me\\..\\doc.pdf"_qs << u"doc.pdf"_qs;
        QTest::newRow("absolute") << u"/etc/passwd"_qs << u"passwd"_qs;
        QTest::newRow("dot dot") << u".."_qs << hex;
        QTest::newRow("dot") << u"a/."_qs << hex;
        QTest::newRow("directory") << u"dir/"_qs << hex;
        QTest::newRow("empty") << QString() << hex;
        QTest::newRow("leading dots kept") << u"..hidden"_qs << u"..hidden"_qs;
    }

    void downloadNameIsTheLastComponent()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(downloadFileName(name, QByteArray::fromHex("ab01")), expected);
    }
};

QTEST_GUILESS_MAIN(TransferPathsTest)
#include "tst_transfer_paths.moc"
