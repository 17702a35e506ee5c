#include "fakes/log_capture.h"
#include "media/attachment_saver.h"
#include "rules/attachment_saving.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <linux/capability.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace vexora;
using namespace vexora::test;

namespace {

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

mode_t modeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Bytes that are not the same in every chunk of the copy, so a shifted or repeated chunk shows.
QByteArray sampleBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    }
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A mode creation mask for the lifetime of the object.
class Umask {
public:
    explicit Umask(mode_t mask)
        : previous_(::umask(mask))
    {
    }
    ~Umask() { ::umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
};

// The tests run as root on some machines, and root writes into read-only folders: while this
// lives, the calling thread lacks the capabilities that pass over file permissions.
class FilePermissionsApply {
public:
    FilePermissionsApply()
    {
        ::syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, saved_, sizeof reduced);
        reduced[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &header_, reduced);
    }
    ~FilePermissionsApply() { ::syscall(SYS_capset, &header_, saved_); }
    FilePermissionsApply(const FilePermissionsApply&) = delete;
    FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;

private:
    __user_cap_header_struct header_ { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved_[2] {};
};

// A disk that is full after `bytes` bytes of any file this process writes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
        const rlimit limit { bytes, saved_.rlim_max };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_ {};
    void (*previousHandler_)(int) = nullptr;
};

vexora::FileData fileNamed(const QString& name)
{
    return vexora::FileData::from_values(u"object"_qs, name, 10, 4, QByteArray(32, '\xab'), QByteArray(32, 'k'),
        QByteArray(8, 'n'), std::nullopt, std::nullopt);
}

} // namespace

class TestAttachmentSaving : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        // The save dialog's start folder comes from the user's folders: these of a test home.
        qputenv("HOME", QFile::encodeName(home_.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(u".config"_qs)));
    }

    void init()
    {
        tmp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp_->isValid());
    }

    // The sender's name is data: what is offered is one plain name in the chosen folder.
    void suggestedNameIsOnePlainName_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("offered");
        const QString checksum = QString::fromLatin1(QByteArray(32, '\xab').toHex());
        QTest::newRow("plain") << u"report.pdf"_qs << u"report.pdf"_qs;
        QTest::newRow("spaces and accents kept") << u"Übersicht März 2026.pdf"_qs << u"Übersicht März 2026.pdf"_qs;
        QTest::newRow("climbing out") << u"../../x"_qs << u"x"_qs;
        QTest::newRow("absolute path") << u"/etc/passwd"_qs << u"passwd"_qs;
        QTest::newRow("backslash path") << u"a\\b"_qs << u"b"_qs;
        QTest::newRow("control characters") << u"bad\x01\nname.txt"_qs << u"bad__name.txt"_qs;
        QTest::newRow("hidden file") << u".bashrc"_qs << u"bashrc"_qs;
        QTest::newRow("hidden after a path") << u"x/..profile"_qs << u"profile"_qs;
        QTest::newRow("direction override") << u"abc\u202Efdp.exe"_qs << u"abcfdp.exe"_qs;
        QTest::newRow("only dots") << u"..."_qs << checksum;
        QTest::newRow("empty") << QString() << checksum;
        QTest::newRow("device name") << u"con.txt"_qs << checksum;
    }

    void suggestedNameIsOnePlainName()
    {
        QFETCH(QString, sent);
        QFETCH(QString, offered);
        QCOMPARE(suggestedSaveName(fileNamed(sent)), offered);
    }

    // The copy is the attachment's bytes under exactly the name typed, with the mode a new file of
    // the user gets.
    void copyKeepsBytesNameAndUsualMode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<uint>("mask");
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("no extension, umask 022") << u"report final"_qs << 022U << qsizetype(3 * 1024 * 1024 + 17);
        QTest::newRow("spaces and non-ASCII, umask 077") << u"Übersicht März — Kopie.pdf"_qs << 077U << qsizetype(5);
        QTest::newRow("umask 002, empty file") << u"notes.txt"_qs << 002U << qsizetype(0);
    }

    void copyKeepsBytesNameAndUsualMode()
    {
        QFETCH(QString, typed);
        QFETCH(uint, mask);
        QFETCH(qsizetype, size);
        const QString source = tmp_->filePath(u"cache/file.bin"_qs);
        QVERIFY(QDir(tmp_->path()).mkpath(u"cache"_qs) && QDir(tmp_->path()).mkpath(u"out"_qs));
        writeFile(source, sampleBytes(size));
        QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner)); // as the cache keeps it
        const QString target = tmp_->filePath(u"out/"_qs + typed);

        const Umask umask(mask);
        QCOMPARE(copyAttachment(source, target), std::nullopt);

        QCOMPARE(QDir(tmp_->filePath(u"out"_qs)).entryList(QDir::Files | QDir::Hidden), QStringList { typed });
        QCOMPARE(sha256Of(target), sha256Of(source));
        QCOMPARE(modeOf(target), 0666 & ~mask);
    }

    // An existing file is replaced (the dialog asked first) and keeps the mode it had.
    void copyReplacesAnExistingFile()
    {
        const QString source = tmp_->filePath(u"file.bin"_qs);
        writeFile(source, sampleBytes(1000));
        const QString target = tmp_->filePath(u"old.txt"_qs);
        writeFile(target, "old content");
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

        QCOMPARE(copyAttachment(source, target), std::nullopt);
        QCOMPARE(sha256Of(target), sha256Of(source));
        QCOMPARE(modeOf(target), mode_t(0640));
    }

    // Each failure leaves nothing new in the folder and an existing file as it was, is told to
    // the user in one line and logged in one.
    void failureLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("expected");
        QTest::newRow("vanished source") << u"vanished"_qs << int(SaveFailure::SourceMissing);
        QTest::newRow("read-only folder") << u"read-only"_qs << int(SaveFailure::CannotCreate);
        QTest::newRow("no such folder") << u"no folder"_qs << int(SaveFailure::CannotCreate);
        QTest::newRow("full disk") << u"full"_qs << int(SaveFailure::CannotWrite);
    }

    void failureLeavesNothingBehind()
    {
        QFETCH(QString, failure);
        QFETCH(int, expected);
        const QString source = tmp_->filePath(u"file.bin"_qs);
        writeFile(source, sampleBytes(1024 * 1024));
        const QString folder = tmp_->filePath(u"out"_qs);
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + u"/existing.txt"_qs, "kept");
        QString target = folder + u"/existing.txt"_qs;
        if (failure == u"vanished"_qs) {
            QVERIFY(QFile::remove(source));
        } else if (failure == u"read-only"_qs) {
            target = folder + u"/new.txt"_qs;
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        } else if (failure == u"no folder"_qs) {
            target = folder + u"/missing/new.txt"_qs;
        }

        LogCapture log;
        std::optional<SaveFailure> result;
        {
            const FilePermissionsApply permissions;
            std::optional<FileSizeLimit> limit;
            if (failure == u"full"_qs) {
                limit.emplace(64 * 1024);
            }
            result = copyAttachment(source, target);
        }
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QCOMPARE(result, std::optional(SaveFailure(expected)));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { u"existing.txt"_qs });
        QFile kept(folder + u"/existing.txt"_qs);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().constFirst().startsWith(u"Attachment not saved: "_qs));
        QVERIFY(!saveFailureText(SaveFailure(expected)).contains(u'\n'));
    }

    // The dialog starts in Downloads with the safe name; where there is no Downloads folder, at home.
    void dialogStartsInDownloadsElseHome()
    {
        const QString downloads = QDir(home_.path()).filePath(u"Downloads"_qs);
        QDir(downloads).removeRecursively();
        AttachmentSaver saver;
        saver.prepare(u"/nowhere"_qs, u"report final.pdf"_qs);
        QCOMPARE(saver.startFolder(), QUrl::fromLocalFile(home_.path()));
        QCOMPARE(saver.suggestedFile(), QUrl::fromLocalFile(home_.path() + u"/report final.pdf"_qs));

        QVERIFY(QDir().mkpath(downloads));
        saver.prepare(u"/nowhere"_qs, u"report final.pdf"_qs);
        QCOMPARE(saver.startFolder(), QUrl::fromLocalFile(downloads));
        QCOMPARE(saver.suggestedFile(), QUrl::fromLocalFile(downloads + u"/report final.pdf"_qs));
        QCOMPARE(saver.title(), u"Save as\u2026"_qs);
        saver.prepare(u"/nowhere"_qs, u"../../.profile"_qs);
        QCOMPARE(saver.suggestedFile(), QUrl::fromLocalFile(downloads + u"/profile"_qs));
    }

    // The copy runs on a worker and reports back; a failure leaves its line for the user.
    void saverCopiesOnAWorkerAndReports()
    {
        const QString source = tmp_->filePath(u"file.bin"_qs);
        writeFile(source, sampleBytes(2 * 1024 * 1024));
        AttachmentSaver saver;
        QSignalSpy finished(&saver, &AttachmentSaver::finished);
        saver.prepare(source, u"copy.bin"_qs);
        // A second save accepted while the first still runs is not lost.
        saver.saveTo(QUrl::fromLocalFile(tmp_->filePath(u"copy.bin"_qs)));
        saver.saveTo(QUrl::fromLocalFile(tmp_->filePath(u"second copy.bin"_qs)));
        QVERIFY(saver.busy());
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        QVERIFY(!saver.busy());
        QCOMPARE(saver.errorText(), QString());
        QCOMPARE(sha256Of(tmp_->filePath(u"copy.bin"_qs)), sha256Of(source));
        QCOMPARE(sha256Of(tmp_->filePath(u"second copy.bin"_qs)), sha256Of(source));

        QVERIFY(QFile::remove(source));
        saver.saveTo(QUrl::fromLocalFile(tmp_->filePath(u"again.bin"_qs)));
        QVERIFY(finished.wait());
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QCOMPARE(saver.errorText(), saveFailureText(SaveFailure::SourceMissing));
        QVERIFY(!QFile::exists(tmp_->filePath(u"again.bin"_qs)));
    }

private:
    QTemporaryDir home_;
    std::unique_ptr<QTemporaryDir> tmp_;
};

QTEST_GUILESS_MAIN(TestAttachmentSaving)
#include "tst_attachment_saving.moc"
