#include "platform/single_instance.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace vexora;

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    [[nodiscard]] QString socketPath(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

private slots:
    void aSecondStartHandsOverAndTheFirstIsAsked()
    {
        SingleInstance first(socketPath("a.socket"));
        QVERIFY(!first.handOverToRunningInstance()); // nobody runs yet
        QVERIFY(first.listen());
        QSignalSpy asked(&first, &SingleInstance::activationRequested);

        // The second start blocks on its own thread's calls; the first answers from the loop.
        bool handedOver = false;
        std::thread second([&] {
            SingleInstance later(socketPath("a.socket"));
            handedOver = later.handOverToRunningInstance();
        });
        QTRY_COMPARE(asked.count(), 1);
        second.join();
        QVERIFY(handedOver);
    }

    void aSocketLeftByACrashDoesNotBlockTheNextStart()
    {
        const QString path = socketPath("stale.socket");
        // A process that binds the socket and dies without removing it.
        QCOMPARE(QProcess::execute(u"python3"_qs,
                     { u"-c"_qs, u"import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])"_qs, path }),
            0);
        QVERIFY(QFile::exists(path));
        SingleInstance next(path);
        QVERIFY(!next.handOverToRunningInstance());
        QVERIFY(next.listen());
    }

    void theSocketIsTheUsersOnly()
    {
        const QString path = socketPath("private.socket");
        SingleInstance instance(path);
        QVERIFY(instance.listen());
        const QFile::Permissions others = QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup;
        QCOMPARE(QFile::permissions(path) & others, QFile::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
