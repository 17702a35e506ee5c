#include "fakes/log_capture.h"
#include "transfer/transfer_paths.h"
#include "util/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace vexora;
using vexora::test::LogCapture;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & (S_IFMT | 07777)) : 0;
}

QString userFolder(const QString& temp)
{
    return QDir(temp).filePath(u"vexora-"_qs + QString::number(::geteuid()));
}

} // namespace

// The attachment folder in a temporary folder shared with other users, where anybody may have
// put something at the paths we use before we start.
class PrivateFolderTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> temp_;
    std::unique_ptr<QTemporaryDir> runtime_;
    std::unique_ptr<QTemporaryDir> elsewhere_; // what a planted link points to
    QByteArray savedTemp_;
    QByteArray savedRuntime_;

private slots:
    void initTestCase()
    {
        savedTemp_ = qgetenv("TMPDIR");
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    }

    void init()
    {
        temp_ = std::make_unique<QTemporaryDir>();
        runtime_ = std::make_unique<QTemporaryDir>();
        elsewhere_ = std::make_unique<QTemporaryDir>();
        QVERIFY(temp_->isValid() && runtime_->isValid() && elsewhere_->isValid());
        // A shared temporary folder: everybody may write, nobody may remove what is not theirs.
        QVERIFY(::chmod(QFile::encodeName(temp_->path()).constData(), 01777) == 0);
        qputenv("TMPDIR", temp_->path().toLocal8Bit());
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void cleanup()
    {
        removeTransferFolder();
        temp_.reset();
        runtime_.reset();
        elsewhere_.reset();
    }

    void cleanupTestCase()
    {
        qputenv("TMPDIR", savedTemp_);
        if (savedRuntime_.isEmpty()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        }
    }

    void folderIsInTheRuntimeFolderWhenThereIsOne()
    {
        qputenv("XDG_RUNTIME_DIR", runtime_->path().toLocal8Bit());
        const QString folder = transferFolderPath();
        QCOMPARE(folder, QDir(runtime_->path()).filePath(u"VexoraDesktop"_qs));
        QCOMPARE(modeOf(folder), mode_t(S_IFDIR | 0700));
    }

    void folderIsTheUsersOwnInTheTemporaryFolder()
    {
        const QString folder = transferFolderPath();
        QCOMPARE(folder, QDir(userFolder(temp_->path())).filePath(u"VexoraDesktop"_qs));
        QCOMPARE(modeOf(userFolder(temp_->path())), mode_t(S_IFDIR | 0700));
        QCOMPARE(modeOf(folder), mode_t(S_IFDIR | 0700));
        QCOMPARE(transferFolderPath(), folder); // the same on every call
    }

    void anOwnFolderLeftOpenIsClosed()
    {
        QVERIFY(QDir().mkpath(userFolder(temp_->path())));
        QVERIFY(::chmod(QFile::encodeName(userFolder(temp_->path())).constData(), 0777) == 0);
        QCOMPARE(QFileInfo(transferFolderPath()).absolutePath(), userFolder(temp_->path()));
        QCOMPARE(modeOf(userFolder(temp_->path())), mode_t(S_IFDIR | 0700));
    }

    void somethingPlantedAtThePathIsNeverUsed_data()
    {
        QTest::addColumn<QString>("planted"); // link, file, foreign
        QTest::addColumn<bool>("inRuntime"); // planted as VexoraDesktop in the runtime folder
        QTest::newRow("link to another folder") << u"link"_qs << false;
        QTest::newRow("a file") << u"file"_qs << false;
        QTest::newRow("another user's folder") << u"foreign"_qs << false;
        QTest::newRow("link in the runtime folder") << u"link"_qs << true;
    }

    void somethingPlantedAtThePathIsNeverUsed()
    {
        QFETCH(QString, planted);
        QFETCH(bool, inRuntime);
        if (planted == u"foreign"_qs && ::geteuid() != 0) {
            QSKIP("giving a folder to another user needs root");
        }
        if (inRuntime) {
            qputenv("XDG_RUNTIME_DIR", runtime_->path().toLocal8Bit());
        }
        const QString path
            = inRuntime ? QDir(runtime_->path()).filePath(u"VexoraDesktop"_qs) : userFolder(temp_->path());
        const QByteArray native = QFile::encodeName(path);
        if (planted == u"link"_qs) {
            QVERIFY(QFile::link(elsewhere_->path(), path));
        } else if (planted == u"file"_qs) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkdir(path));
            QVERIFY(::chmod(native.constData(), 0777) == 0 && ::chown(native.constData(), 65534, 65534) == 0);
        }
        LogCapture log;

        const QString folder = transferFolderPath();
        QCOMPARE(QFileInfo(folder).fileName(), u"VexoraDesktop"_qs);
        QVERIFY(!folder.startsWith(path + u'/')); // the fresh folder's random name may extend the path
        QVERIFY(folder.startsWith(temp_->path() + u"/vexora-"_qs));
        QVERIFY(files::isPrivateFolder(folder) && files::isPrivateFolder(QFileInfo(folder).absolutePath()));
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(transferFolderPath(), folder); // kept for the process

        // Files go into the fresh folder; nothing reaches the planted one or what it points to.
        const QString downloads = downloadFolderPath(QByteArray(32, '\x5a'));
        QCOMPARE(QFileInfo(downloads).absolutePath(), folder);
        QVERIFY(QDir(elsewhere_->path()).isEmpty());

        // Logout removes our folder and leaves the planted thing alone.
        removeTransferFolder();
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo(path).isSymLink() || QFileInfo::exists(path));
        QVERIFY(QFileInfo::exists(elsewhere_->path()));
        QVERIFY(log.contains(u"Application data not exist"_qs));
    }

    void logoutRemovesTheFolderAndSaysSo()
    {
        const QString folder = downloadFolderPath(QByteArray(32, '\x01'));
        QFile file(QDir(folder).filePath(u"a.bin"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        LogCapture log;
        removeTransferFolder();
        QVERIFY(!QFileInfo::exists(QFileInfo(folder).absolutePath()));
        QCOMPARE(log.lines(), QStringList { u"Application data not exist"_qs });
    }

    void newFilesAreTheUsersAloneAndExclusive()
    {
        const QString folder = transferFolderPath();
        QFile first;
        QFile second;
        QString error;
        QVERIFY(files::createPrivateFile(first, folder, u".part-"_qs, error));
        QVERIFY(files::createPrivateFile(second, folder, u".part-"_qs, error));
        QVERIFY(first.fileName() != second.fileName());
        QCOMPARE(modeOf(first.fileName()), mode_t(S_IFREG | 0600));
    }

    void onlyRegularFilesAreOpenedForReading_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opens");
        QTest::newRow("regular file") << u"file"_qs << true;
        QTest::newRow("link to a regular file") << u"link"_qs << true;
        QTest::newRow("FIFO without a writer") << u"fifo"_qs << false;
        QTest::newRow("device") << u"device"_qs << false;
        QTest::newRow("folder") << u"folder"_qs << false;
        QTest::newRow("missing") << u"missing"_qs << false;
    }

    void onlyRegularFilesAreOpenedForReading()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opens);
        const QString regular = QDir(elsewhere_->path()).filePath(u"plain.txt"_qs);
        QFile plain(regular);
        QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("plain") == 5);
        plain.close();
        QString path = QDir(elsewhere_->path()).filePath(kind);
        if (kind == u"file"_qs) {
            path = regular;
        } else if (kind == u"link"_qs) {
            QVERIFY(QFile::link(regular, path));
        } else if (kind == u"fifo"_qs) {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == u"device"_qs) {
            path = u"/dev/null"_qs;
        } else if (kind == u"folder"_qs) {
            path = elsewhere_->path();
        }
        QCOMPARE(files::isRegularFile(path), opens);
        QFile file(path);
        QString error;
        QCOMPARE(files::openRegularFile(file, error), opens); // returns at once, also for the FIFO
        QCOMPARE(error.isEmpty(), opens);
        if (opens) {
            QCOMPARE(file.readAll(), QByteArray("plain"));
        }
    }

    void objectIdentifierIsOnePathSegment_data()
    {
        QTest::addColumn<QString>("mediaUrl");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("tus identifier") << u"4f2a9c0d1e8b4a7f9e3c2b1a0d9e8f7a"_qs << true;
        QTest::newRow("name with dot and dash") << u"file-1.bin_x"_qs << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("slash") << u"a/b"_qs << false;
        QTest::newRow("backslash") << u"a\\b"_qs << false;
        QTest::newRow("dot dot") << u".."_qs << false;
        QTest::newRow("dot dot inside") << u"a..b"_qs << false;
        QTest::newRow("dot") << u"."_qs << false;
        QTest::newRow("query") << u"abc?x=1"_qs << false;
        QTest::newRow("fragment") << u"abc#top"_qs << false;
        QTest::newRow("escaped slash") << u"a%2Fb"_qs << false;
        QTest::newRow("line break") << u"abc\r\nHost: evil"_qs << false;
        QTest::newRow("nul") << QString(u"ab"_qs + QChar(0) + u"c"_qs) << false;
        QTest::newRow("delete") << QString(u"ab"_qs + QChar(0x7f)) << false;
    }

    void objectIdentifierIsOnePathSegment()
    {
        QFETCH(QString, mediaUrl);
        QFETCH(bool, accepted);
        QCOMPARE(isObjectIdentifier(mediaUrl), accepted);
    }
};

QTEST_GUILESS_MAIN(PrivateFolderTest)
#include "tst_private_folder.moc"
