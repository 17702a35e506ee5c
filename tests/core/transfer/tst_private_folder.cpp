/*
 * Checks the private attachment folder under the user's cache folder, with XDG_CACHE_HOME,
 * XDG_RUNTIME_DIR and HOME pointed at fresh temporary folders for each test. transferFolderPath
 * makes or reuses that folder and keeps the path for the process, and falls back to a fresh
 * sibling with a suffix when something unsafe stands at the usual path. removeTransferFolder
 * removes it at logout and starts a new session, so a job of the old session throws instead of
 * making files. removeTransferFolderLeftovers clears what an earlier run left behind. The same
 * file also checks the helpers that make private files, open only regular files and accept an
 * object identifier.
 */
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
    // lstat does not follow links, so a planted link shows as a link. The result keeps the type
    // and permission bits, so a private folder gives S_IFDIR|0700; a missing path gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & (S_IFMT | 07777)) : 0;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed check here returns only from this helper, and the calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

} // namespace

// The attachment folder in the user's cache folder, where something may already stand at the
// paths we use, and where a run that crashed may have left its files.
class PrivateFolderTest : public QObject {
    Q_OBJECT

private:
    // All three folders are made again before each test and removed after it, so no test sees
    // another's files.
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QTemporaryDir> runtime_;
    std::unique_ptr<QTemporaryDir> elsewhere_; // what a planted link points to
    QString cache_;
    QByteArray savedCache_;
    QByteArray savedRuntime_;
    QByteArray savedHome_;

    [[nodiscard]] QString usualFolder() const { return QDir(cache_).filePath(u"VexoraDesktop"_qs); }

private slots:
    void initTestCase()
    {
        savedCache_ = qgetenv("XDG_CACHE_HOME");
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        savedHome_ = qgetenv("HOME");
    }

    void init()
    {
        home_ = std::make_unique<QTemporaryDir>();
        runtime_ = std::make_unique<QTemporaryDir>();
        elsewhere_ = std::make_unique<QTemporaryDir>();
        QVERIFY(home_->isValid() && runtime_->isValid() && elsewhere_->isValid());
        // Left absent so the code under test must make the cache folder itself.
        cache_ = home_->filePath(u"cache"_qs); // not made yet, as on a fresh account
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_->path()));
        qputenv("HOME", QFile::encodeName(home_->path()));
    }

    void cleanup()
    {
        // Runs before the folders go, so the transfer folder state does not carry over into the
        // next test.
        removeTransferFolder();
        home_.reset();
        runtime_.reset();
        elsewhere_.reset();
    }

    void cleanupTestCase()
    {
        for (const auto& [name, saved] : { std::pair { "XDG_CACHE_HOME", savedCache_ },
                 std::pair { "XDG_RUNTIME_DIR", savedRuntime_ }, std::pair { "HOME", savedHome_ } }) {
            // A variable that was unset, or set to empty, ends up unset.
            if (saved.isEmpty()) {
                qunsetenv(name);
            } else {
                qputenv(name, saved);
            }
        }
    }

    void folderIsPrivateInTheCacheFolderNotTheRuntimeOne()
    {
        const QString folder = transferFolderPath();
        QCOMPARE(folder, usualFolder());
        QCOMPARE(modeOf(folder), mode_t(S_IFDIR | 0700));
        QCOMPARE(transferFolderPath(), folder); // the same on every call
        // The runtime folder must stay empty: nothing is placed there.
        QVERIFY(QDir(runtime_->path()).isEmpty());
    }

    void aRelativeCacheSettingIsIgnored()
    {
        qputenv("XDG_CACHE_HOME", "relative/cache");
        // A relative XDG_CACHE_HOME is ignored and the folder goes under HOME/.cache.
        QCOMPARE(transferFolderPath(), home_->filePath(u".cache/VexoraDesktop"_qs));
        removeTransferFolder();
        QVERIFY(!QFileInfo::exists(home_->filePath(u".cache/VexoraDesktop"_qs)));
    }

    void anOwnFolderLeftOpenIsClosed()
    {
        QVERIFY(QDir().mkpath(usualFolder()));
        // A folder of our own left open to all is reused, and narrowed back to 0700.
        QVERIFY(::chmod(QFile::encodeName(usualFolder()).constData(), 0777) == 0);
        QCOMPARE(transferFolderPath(), usualFolder());
        QCOMPARE(modeOf(usualFolder()), mode_t(S_IFDIR | 0700));
    }

    void somethingPlantedAtThePathIsNeverUsed_data()
    {
        QTest::addColumn<QString>("planted"); // link, file, foreign
        QTest::newRow("link to another folder") << u"link"_qs;
        QTest::newRow("a file") << u"file"_qs;
        QTest::newRow("another user's folder") << u"foreign"_qs;
    }

    void somethingPlantedAtThePathIsNeverUsed()
    {
        QFETCH(QString, planted);
        // Handing a folder to another owner needs root, so without root that row is skipped.
        if (planted == u"foreign"_qs && ::geteuid() != 0) {
            QSKIP("giving a folder to another user needs root");
        }
        QVERIFY(QDir().mkpath(cache_));
        const QString path = usualFolder();
        const QByteArray native = QFile::encodeName(path);
        if (planted == u"link"_qs) {
            QVERIFY(QFile::link(elsewhere_->path(), path));
        } else if (planted == u"file"_qs) {
            writeFile(path, "planted");
        } else {
            QVERIFY(QDir().mkdir(path));
            QVERIFY(::chmod(native.constData(), 0777) == 0 && ::chown(native.constData(), 65534, 65534) == 0);
        }
        LogCapture log;

        const QString folder = transferFolderPath();
        // Instead of the planted path, a fresh folder named after it plus a dash and a suffix is
        // used, and it is logged once.
        QVERIFY(folder.startsWith(path + u'-'));
        QVERIFY(files::isPrivateFolder(folder));
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(transferFolderPath(), folder); // kept for the process

        // Files go into the fresh folder; nothing reaches the planted one or what it points to.
        const QString downloads = downloadFolderPath(QByteArray(32, '\x5a'));
        QCOMPARE(QFileInfo(downloads).absolutePath(), folder);
        QVERIFY(QDir(elsewhere_->path()).isEmpty());

        // Logout removes our folder and leaves the planted thing alone.
        removeTransferFolder();
        QVERIFY(!QFileInfo::exists(folder));
        // A link whose target is gone would fail the exists check, hence the separate link check.
        QVERIFY(QFileInfo(path).isSymLink() || QFileInfo::exists(path));
        QVERIFY(QFileInfo::exists(elsewhere_->path()));
        QVERIFY(log.contains(u"Application data not exist"_qs));
    }

    void logoutRemovesTheFolderAndSaysSo()
    {
        const QString folder = downloadFolderPath(QByteArray(32, '\x01'));
        writeFile(QDir(folder).filePath(u"a.bin"_qs), "plain");
        LogCapture log;
        removeTransferFolder();
        QVERIFY(!QFileInfo::exists(usualFolder()));
        // Logout writes exactly one line, also when files were still in the folder.
        QCOMPARE(log.lines(), QStringList { u"Application data not exist"_qs });
    }

    // A run that crashed left its usual folder and a fresh one it had to take; beside them
    // stands a link of somebody else's with a name like ours.
    void aStartRemovesWhatACrashedRunLeft()
    {
        // The usual folder with a download in it, a spare folder with a suffix, and a link with a
        // like name that points to a file which is not ours.
        const QString downloads = QDir(usualFolder()).filePath(u"0a0b"_qs);
        QVERIFY(QDir().mkpath(downloads));
        writeFile(QDir(downloads).filePath(u"photo.jpg"_qs), "plain bytes");
        const QString spare = QDir(cache_).filePath(u"VexoraDesktop-Ab12Cd"_qs);
        QVERIFY(QDir().mkdir(spare) && ::chmod(QFile::encodeName(spare).constData(), 0700) == 0);
        writeFile(QDir(spare).filePath(u"sealed"_qs), "sealed bytes");
        const QString kept = elsewhere_->filePath(u"kept.txt"_qs);
        writeFile(kept, "not ours");
        const QString link = QDir(cache_).filePath(u"VexoraDesktop-link"_qs);
        QVERIFY(QFile::link(elsewhere_->path(), link));
        LogCapture log;

        removeTransferFolderLeftovers();

        QVERIFY(!QFileInfo::exists(usualFolder()));
        QVERIFY(!QFileInfo::exists(spare));
        // The link and its target stay: only our own folders, not links, are removed.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(kept));
        QCOMPARE(log.lines(), QStringList { u"Deleted the attachments of an earlier run"_qs });
        // A second call finds nothing and logs nothing more.
        removeTransferFolderLeftovers(); // nothing left: nothing said
        QCOMPARE(log.lines().size(), 1);
    }

    void aJobOfAnEndedSessionMakesNothing()
    {
        const TransferSession session = currentTransferSession();
        const QString placed = placeTransferFile(session, u"frame.png"_qs, "png bytes");
        QCOMPARE(QFileInfo(placed).absolutePath(), usualFolder());
        QCOMPARE(modeOf(placed), mode_t(S_IFREG | 0600));
        // Placing a file whose name is already taken throws instead of overwriting it.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, placeTransferFile(session, u"frame.png"_qs, "again"));

        removeTransferFolder(); // logout
        // Logout begins a new session, so the old session value no longer matches.
        QVERIFY(currentTransferSession() != session);
        // Each call with the ended session throws and does not make the folder again.
        QVERIFY_THROWS_EXCEPTION(TransferSessionEnded, static_cast<void>(transferFolderPath(session)));
        QVERIFY_THROWS_EXCEPTION(
            TransferSessionEnded, static_cast<void>(downloadFolderPath(QByteArray(32, '\x02'), session)));
        QVERIFY_THROWS_EXCEPTION(TransferSessionEnded, placeTransferFile(session, u"late.png"_qs, "late"));
        QVERIFY(!QFileInfo::exists(usualFolder()));
        // The next session's jobs go on as usual.
        QCOMPARE(transferFolderPath(), usualFolder());
    }

    void newFilesAreTheUsersAloneAndExclusive()
    {
        const QString folder = transferFolderPath();
        QFile first;
        QFile second;
        QString error;
        // Two files made with the same prefix get different names, and each is readable and
        // writable by its owner alone.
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
        // A link to a regular file is followed and accepted.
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
            // Opening a FIFO that has no writer normally blocks, so this shows the check happens
            // without such an open.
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
        // An error text is set exactly when opening fails.
        QCOMPARE(error.isEmpty(), opens);
        if (opens) {
            // Reading goes through the file that was opened, and gets the regular file's bytes.
            QCOMPARE(file.readAll(), QByteArray("plain"));
        }
    }

    void objectIdentifierIsOnePathSegment_data()
    {
        QTest::addColumn<QString>("mediaUrl");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("tus identifier") << u"4f2a9c0d1e8b4a7f9e3c2b1a0d9e8f7a"_qs << true;
        // Letters, digits, dots, dashes and underscores in one segment are accepted.
        QTest::newRow("name with dot and dash") << u"file-1.bin_x"_qs << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("slash") << u"a/b"_qs << false;
        QTest::newRow("backslash") << u"a\\b"_qs << false;
        // Dot segments, two dots anywhere, query and fragment marks, escaped slashes, line breaks
        // and control characters are all refused.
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
