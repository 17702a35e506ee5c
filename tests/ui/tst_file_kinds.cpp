/*
 * Table tests of the file rules: the extension and kind taken from a file name, 20-unit truncation
 * with an ellipsis, the icon and colour for an attachment kind, human-readable sizes, and the
 * cleaned name shown for a file. Each _data slot lists inputs with their exact expected outputs,
 * and the paired slot runs one function per row.
 */
#include "rules/file_kinds.h"
#include "rules/icons.h"

#include <QTest>

using namespace vexora;

class TestFileKinds : public QObject {
    Q_OBJECT

private slots:
    void extensionAndKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("kind");
        // The extension keeps its case, but kind matching ignores case: PDF still gives 3, and MOV
        // gives 1.
        QTest::newRow("upper case") << u"report.PDF"_qs << u"PDF"_qs << 3;
        QTest::newRow("last dot counts") << u"archive.tar.gz"_qs << u"gz"_qs << 4;
        // Names with no usable extension fall to kind 4. So do extensions the rules do not list,
        // such as jpg.
        QTest::newRow("no dot") << u"README"_qs << QString() << 4;
        QTest::newRow("ends in a dot") << u"notes."_qs << QString() << 4;
        QTest::newRow("five characters kept") << u"clip.mpeg4"_qs << u"mpeg4"_qs << 4;
        // The extension is cut to its first five characters, so backup becomes backu and no longer
        // matches any kind.
        QTest::newRow("cut to five") << u"data.backup"_qs << u"backu"_qs << 4;
        // Surrounding blanks are trimmed before the last dot is looked for.
        QTest::newRow("blanks trimmed") << u"  song.mp3  "_qs << u"mp3"_qs << 10;
        QTest::newRow("video") << u"holiday.MOV"_qs << u"MOV"_qs << 1;
        QTest::newRow("word") << u"letter.docx"_qs << u"docx"_qs << 6;
        QTest::newRow("presentation") << u"talk.ppt"_qs << u"ppt"_qs << 7;
        QTest::newRow("spreadsheet") << u"sums.xlsx"_qs << u"xlsx"_qs << 8;
        QTest::newRow("zip") << u"all.zip"_qs << u"zip"_qs << 9;
        QTest::newRow("photo is not special") << u"cat.jpg"_qs << u"jpg"_qs << 4;
        QTest::newRow("empty") << QString() << QString() << 4;
    }

    void extensionAndKind()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(int, kind);
        QCOMPARE(getFileExtension(name), extension);
        QCOMPARE(getFileTypeFromFileName(name), kind);
    }

    void truncation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("20 kept") << u"abcdefghijklmnopqrst"_qs << u"abcdefghijklmnopqrst"_qs;
        // Over 20 UTF-16 units, the text keeps 20 and gains "..."; exactly 20 is left unchanged.
        QTest::newRow("21 cut") << u"abcdefghijklmnopqrstu"_qs << u"abcdefghijklmnopqrst..."_qs;
        QTest::newRow("empty") << QString() << QString();
        // An emoji across the cut is dropped whole, never left as half a character.
        QTest::newRow("surrogate at the cut")
            << (u"abcdefghijklmnopqrs"_qs + u"\U0001F600xy"_qs) << u"abcdefghijklmnopqrs..."_qs;
    }

    void truncation()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // In the surrogate row, 19 letters are followed by the emoji's two units, which straddle
        // the 20-unit limit, so only the 19 letters are kept before the ellipsis.
        QCOMPARE(truncateWithEllipsis(20, text), shown);
    }

    void icons_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QColor>("color");
        const QColor grey(0xFF9E9E9E);
        QTest::newRow("photo") << 0 << u"a.jpg"_qs << int(icons::File) << grey;
        QTest::newRow("video") << 1 << u"a.mp4"_qs << int(icons::PlayCircle) << grey;
        QTest::newRow("audio item") << 2 << QString() << int(icons::AudioTrack) << grey;
        QTest::newRow("pdf") << 3 << QString() << int(icons::PdfDocument) << QColor(0xFFF44336);
        // Kind 4 picks its icon from the name's extension. Kind 3 keeps the PDF icon even when the
        // name ends in zip, and kind 0 gets File regardless of name.
        QTest::newRow("mov sent as document") << 4 << u"clip.mov"_qs << int(icons::PlayCircle) << grey;
        QTest::newRow("docx sent as document") << 4 << u"a.docx"_qs << int(icons::Document) << QColor(0xFF03A9F4);
        QTest::newRow("document without name") << 4 << QString() << int(icons::File) << grey;
        QTest::newRow("pdf kind keeps its icon") << 3 << u"a.zip"_qs << int(icons::PdfDocument) << QColor(0xFFF44336);
        QTest::newRow("spreadsheet") << 8 << QString() << int(icons::Spreadsheet) << QColor(0xFF8BC34A);
        QTest::newRow("archive") << 9 << QString() << int(icons::Package) << QColor(0xFF795548);
        QTest::newRow("audio file") << 10 << QString() << int(icons::MusicNote) << QColor(0xFF8BC34A);
        QTest::newRow("presentation") << 7 << QString() << int(icons::Presentation) << grey;
        // Kinds outside the known set, such as 5 or a negative number, fall back to File with the
        // default colour.
        QTest::newRow("unknown kind") << 5 << u"a.pdf"_qs << int(icons::File) << grey;
        QTest::newRow("negative kind") << -3 << QString() << int(icons::File) << grey;
    }

    void icons()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(int, icon);
        QFETCH(QColor, color);
        const FileIcon shown = getIconForAttachment(kind, name);
        QCOMPARE(int(shown.icon), icon);
        QCOMPARE(shown.color, color);
    }

    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Units step by 1024. A whole multiple prints with no decimals, and any other value prints
        // with two.
        QTest::newRow("zero") << qint64(0) << u"0 B"_qs;
        QTest::newRow("below a KB") << qint64(1023) << u"1023 B"_qs;
        QTest::newRow("one KB") << qint64(1024) << u"1 KB"_qs;
        QTest::newRow("one and a half KB") << qint64(1536) << u"1.50 KB"_qs;
        QTest::newRow("two KB") << qint64(2048) << u"2 KB"_qs;
        // A multiple of 1,024 that is not whole in MB keeps its decimals.
        QTest::newRow("one and a half MB") << qint64(1572864) << u"1.50 MB"_qs;
        QTest::newRow("one MB") << qint64(1048576) << u"1 MB"_qs;
        QTest::newRow("150 MiB") << qint64(157286400) << u"150 MB"_qs;
        QTest::newRow("GB") << qint64(3) * 1024 * 1024 * 1024 << u"3 GB"_qs;
        // PB is the largest unit, so 2^61 bytes print as 2048 PB rather than moving to a larger
        // unit.
        QTest::newRow("PB stays the largest") << qint64(2048) * 1024 * 1024 * 1024 * 1024 * 1024 << u"2048 PB"_qs;
        // Negative sizes print as 0 B.
        QTest::newRow("negative") << qint64(-5) << u"0 B"_qs;
    }

    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(fileSizeText(bytes), text);
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << u"cat.jpg"_qs << u"cat.jpg"_qs;
        // Only the last path component is kept, with either kind of slash.
        QTest::newRow("path") << u"../../etc/passwd"_qs << u"passwd"_qs;
        QTest::newRow("windows path") << u"C:\\Users\\a\\b.pdf"_qs << u"b.pdf"_qs;
        // Each control character becomes one U+FFFD.
        QTest::newRow("control characters") << u"a\nb\tc\u0007.pdf"_qs << u"a\uFFFDb\uFFFDc\uFFFD.pdf"_qs;
        // Direction overrides and tag characters, even tag characters beyond one UTF-16 unit, are
        // removed rather than replaced.
        QTest::newRow("direction override") << u"abc\u202Efdp.exe"_qs << u"abcfdp.exe"_qs;
        QTest::newRow("tag character beyond one unit") << u"a\U000E0001b.txt"_qs << u"ab.txt"_qs;
        // 300 characters are cut to 20 plus an ellipsis, as in the truncation rows.
        QTest::newRow("long") << QString(300, u'x') << (QString(20, u'x') + u"..."_qs);
        // A trailing slash does not empty the name: a is kept, and the slash is shown as U+FFFD.
        QTest::newRow("only a slash") << u"a/"_qs << u"a\uFFFD"_qs;
    }

    void displayNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(displayFileName(name), shown);
    }
};

QTEST_GUILESS_MAIN(TestFileKinds)

#include "tst_file_kinds.moc"
