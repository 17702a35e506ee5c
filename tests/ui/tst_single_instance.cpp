#include "fakes/log_capture.h"
#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace vexora;
using namespace vexora::test;
using namespace std::chrono_literals;

namespace {

// Runs the probe (a start cut down to its single-instance step) on `folder`; it waits for "go".
std::unique_ptr<QProcess> startProbe(const QString& folder, int awaited, const QString& cache = {})
{
    auto probe = std::make_unique<QProcess>();
    probe->setProcessChannelMode(QProcess::SeparateChannels);
    if (!cache.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_CACHE_HOME"_qs, cache);
        probe->setProcessEnvironment(environment);
    }
    probe->start(QStringLiteral(SINGLE_INSTANCE_PROBE), { folder, QString::number(awaited) });
    return probe;
}

QFile::Permissions othersAccess()
{
    return QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup
        | QFile::ExeGroup;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    QByteArray savedRuntime_;
    QByteArray savedTemp_;

private slots:
    void initTestCase()
    {
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        savedTemp_ = qgetenv("TMPDIR");
    }

    void cleanup()
    {
        for (const auto& [name, saved] :
            { std::pair { "XDG_RUNTIME_DIR", savedRuntime_ }, std::pair { "TMPDIR", savedTemp_ } }) {
            if (saved.isEmpty()) {
                qunsetenv(name);
            } else {
                qputenv(name, saved);
            }
        }
    }

    // Real processes let go together, several times over: whatever the order in which they
    // reach the lock and the socket, one listens and every other one hands over to it.
    void simultaneousStartsEndWithExactlyOnePrimary()
    {
        constexpr int starts = 3;
        for (int round = 0; round < 4; ++round) {
            QTemporaryDir folder;
            QVERIFY(folder.isValid());
            std::vector<std::unique_ptr<QProcess>> probes;
            for (int i = 0; i < starts; ++i) {
                probes.push_back(startProbe(folder.path(), starts - 1));
            }
            for (const auto& probe : probes) {
                QVERIFY(probe->waitForStarted());
            }
            for (const auto& probe : probes) {
                probe->write("go\n");
                QVERIFY(probe->waitForBytesWritten());
            }
            QStringList outcomes;
            for (const auto& probe : probes) {
                QVERIFY(probe->waitForFinished(40'000));
                QCOMPARE(probe->exitCode(), 0); // the primary was asked by every other start
                outcomes.append(QString::fromLatin1(probe->readAllStandardOutput().trimmed()));
            }
            outcomes.sort();
            QCOMPARE(outcomes, (QStringList { u"handed-over"_qs, u"handed-over"_qs, u"primary"_qs }));
        }
    }

    // The holder of the lock is killed: its lock file and socket stay behind, and the next
    // start takes over both.
    void whatACrashedInstanceLeftDoesNotBlockTheNextStart()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const auto crashed = startProbe(folder.path(), 1);
        QVERIFY(crashed->waitForStarted());
        crashed->write("go\n");
        QVERIFY(crashed->waitForBytesWritten());
        QVERIFY(crashed->waitForReadyRead(20'000));
        QCOMPARE(crashed->readLine().trimmed(), QByteArray("primary"));
        crashed->kill();
        QVERIFY(crashed->waitForFinished());
        SingleInstance next(folder.path());
        QVERIFY(QFileInfo::exists(next.serverName()));

        QCOMPARE(next.start(200ms), SingleInstance::Start::Primary);
        QSignalSpy asked(&next, &SingleInstance::activationRequested);
        const auto later = startProbe(folder.path(), 0);
        QVERIFY(later->waitForStarted());
        later->write("go\n");
        QVERIFY(later->waitForBytesWritten());
        QTRY_COMPARE(asked.count(), 1);
        QTRY_COMPARE(later->state(), QProcess::NotRunning); // the loop that answered also saw it end
        QCOMPARE(later->readAllStandardOutput().trimmed(), QByteArray("handed-over"));
    }

    // The attachments of a run that crashed go at the next start, but only a start that holds the
    // lock removes anything: one that hands over leaves the running instance's files alone.
    void onlyThePrimaryDeletesWhatACrashedRunLeft()
    {
        QTemporaryDir folder;
        QTemporaryDir cache;
        const QString downloads = cache.filePath(u"VexoraDesktop/0a0b"_qs);
        QVERIFY(QDir().mkpath(downloads));
        const QString crashed = QDir(downloads).filePath(u"left-by-a-crash.jpg"_qs);
        QVERIFY(QFile(crashed).open(QIODevice::WriteOnly));

        const auto primary = startProbe(folder.path(), 1, cache.path());
        QVERIFY(primary->waitForStarted());
        primary->write("go\n");
        QVERIFY(primary->waitForBytesWritten());
        QVERIFY(primary->waitForReadyRead(20'000));
        QCOMPARE(primary->readLine().trimmed(), QByteArray("primary"));
        QVERIFY(!QFileInfo::exists(crashed));

        QVERIFY(QDir().mkpath(downloads));
        const QString running = QDir(downloads).filePath(u"of-the-running-instance.jpg"_qs);
        QVERIFY(QFile(running).open(QIODevice::WriteOnly));
        const auto second = startProbe(folder.path(), 0, cache.path());
        QVERIFY(second->waitForStarted());
        second->write("go\n");
        QVERIFY(second->waitForBytesWritten());
        QVERIFY(second->waitForFinished(20'000));
        QCOMPARE(second->readAllStandardOutput().trimmed(), QByteArray("handed-over"));
        QVERIFY(primary->waitForFinished(20'000));
        QCOMPARE(primary->exitCode(), 0);
        QVERIFY(QFileInfo::exists(running));
    }

    // The lock is held by a live process that never gets to listening (here: this one), or that
    // listens and never reads: the start neither hangs nor takes the socket from it; it goes on
    // beside it once its patience is over, or leaves the request in the socket and ends.
    void aHolderThatDoesNotAnswer_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("logLines");
        const QString goingOnBeside = u"The running instance does not answer; starting beside it"_qs;
        QTest::newRow("never listens") << false << int(SingleInstance::Start::Unguarded)
                                       << QStringList { goingOnBeside };
        QTest::newRow("never reads") << true << int(SingleInstance::Start::HandedOver) << QStringList {};
    }
    void aHolderThatDoesNotAnswer()
    {
        QFETCH(bool, listening);
        QFETCH(int, outcome);
        QTemporaryDir folder;
        QLockFile held(QDir(folder.path()).filePath(u"vexora-desktop.lock"_qs));
        QVERIFY(held.tryLock(0));
        SingleInstance later(folder.path(), { .answer = 20ms, .retryPause = 1ms });
        QLocalServer holder;
        if (listening) {
            QVERIFY(holder.listen(later.serverName()));
        }
        LogCapture log;
        QCOMPARE(int(later.start(100ms)), outcome);
        QTEST(log.lines(), "logLines");
        QVERIFY(QFileInfo::exists(later.serverName()) == listening);
        if (listening) {
            QVERIFY(holder.waitForNewConnection(1000));
            QLocalSocket* asked = holder.nextPendingConnection();
            QVERIFY(asked->bytesAvailable() > 0 || asked->waitForReadyRead(1000));
            QCOMPARE(asked->readAll(), QByteArray("activate\n"));
        }
    }

    void theSocketIsTheUsersOnly()
    {
        QTemporaryDir folder;
        SingleInstance instance(folder.path());
        QCOMPARE(instance.start(), SingleInstance::Start::Primary);
        QCOMPARE(QFile::permissions(instance.serverName()) & othersAccess(), QFile::Permissions());
    }

    // Without $XDG_RUNTIME_DIR the folder is Qt's own per-user one, closed to others, and
    // never the shared temporary folder itself.
    void theFolderIsTheUsersRuntimeFolderNeverTheSharedOne()
    {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QCOMPARE(SingleInstance::defaultFolder(), runtime.path());

        QTemporaryDir shared;
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        qunsetenv("XDG_RUNTIME_DIR");
        const QString folder = SingleInstance::defaultFolder();
        QCOMPARE(QFileInfo(folder).absolutePath(), shared.path());
        QVERIFY(QFileInfo(folder).fileName().startsWith(u"runtime-"_qs));
        QCOMPARE(QFile::permissions(folder) & othersAccess(), QFile::Permissions());
        SingleInstance instance;
        QCOMPARE(instance.start(), SingleInstance::Start::Primary);
        QCOMPARE(QFileInfo(instance.serverName()).absolutePath(), folder);
    }

    // Another user took the per-user name in the shared folder first: the application still
    // starts, only without watching for later starts, and puts nothing in the shared folder.
    void aSquattedRuntimeFolderDoesNotStopTheStart()
    {
        QTemporaryDir shared;
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        qunsetenv("XDG_RUNTIME_DIR");
        const QString usual = SingleInstance::defaultFolder();
        QVERIFY(QDir(usual).removeRecursively());
        QFile squat(usual);
        QVERIFY(squat.open(QIODevice::WriteOnly));
        squat.close();

        QCOMPARE(SingleInstance::defaultFolder(), QString());
        SingleInstance instance;
        QCOMPARE(instance.start(), SingleInstance::Start::Unguarded);
        QCOMPARE(QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QFileInfo(usual).fileName() });
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
