/*
 * Tests how stored preferences are read, checked, written and recovered, and how the login
 * autostart entry is made. readPreferences is checked alone against maps of raw values.
 * UserSettings is then driven over a settings file in a temporary folder that init wipes before
 * each slot: writing on change, refusing out-of-range values, recovering from damaged or
 * unreadable files, and its link with Autostart. Autostart is also checked alone, including how a
 * program path is quoted for the desktop entry's Exec line.
 */
#include "platform/autostart.h"
#include "rules/preferences.h"
#include "shell/user_settings.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vexora;

class TstUserSettings : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Every slot's settings file lives under config/ in the shared temporary folder.
    [[nodiscard]] QString settingsPath() const { return dir_.filePath(u"config/settings.conf"_qs); }

    void writeRaw(const QByteArray& bytes) const
    {
        // Creates the config folder if needed and writes the bytes as they are, bypassing
        // QSettings, so damaged contents can be planted.
        QDir().mkpath(dir_.filePath(u"config"_qs));
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void init()
    {
        QFile::remove(settingsPath());
        // Removing the config folder also clears a folder that a slot left where the file belongs.
        QDir(dir_.filePath(u"config"_qs)).removeRecursively();
    }

    // Each row gives raw stored values, the preferences expected and the keys that readPreferences
    // rejects. Only exact lower-case words such as "dark" and "true" are accepted; "Dark", "1", a
    // path, a list and an unknown key are rejected, and each affected setting keeps its default.
    void readingStoredValues_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("appearance");
        QTest::addColumn<bool>("closeToTray");
        QTest::addColumn<QString>("spellLanguage");
        QTest::addColumn<QStringList>("rejected");

        QTest::newRow("nothing stored") << QVariantMap() << 0 << false << QString() << QStringList();
        QTest::newRow("all known") << QVariantMap { { u"appearance"_qs, u"dark"_qs }, { u"closeToTray"_qs, u"true"_qs },
            { u"spellLanguage"_qs, u"de_DE_frami"_qs } }
                                   << 2 << true << u"de_DE_frami"_qs << QStringList();
        QTest::newRow("words of other spellings")
            << QVariantMap { { u"appearance"_qs, u"Dark"_qs }, { u"closeToTray"_qs, u"1"_qs } } << 0 << false
            << QString() << QStringList { u"appearance"_qs, u"closeToTray"_qs };
        QTest::newRow("a path for a dictionary") << QVariantMap { { u"spellLanguage"_qs, u"../../etc/passwd"_qs } } << 0
                                                 << false << QString() << QStringList { u"spellLanguage"_qs };
        QTest::newRow("a list where a word belongs")
            << QVariantMap { { u"appearance"_qs, QStringList { u"light"_qs, u"dark"_qs } } } << 0 << false << QString()
            << QStringList { u"appearance"_qs };
        QTest::newRow("an unknown key beside a good one")
            << QVariantMap { { u"appearance"_qs, u"light"_qs }, { u"\x01garbage"_qs, u"x"_qs } } << 1 << false
            << QString() << QStringList { u"\x01garbage"_qs };
    }
    void readingStoredValues()
    {
        QFETCH(QVariantMap, stored);
        const PreferencesReading reading = readPreferences(stored);
        QTEST(static_cast<int>(reading.preferences.appearance), "appearance");
        QTEST(reading.preferences.closeToTray, "closeToTray");
        QTEST(reading.preferences.spellLanguage, "spellLanguage");
        QTEST(reading.rejectedKeys, "rejected");
        // No row stores these two, so both must keep their default of true.
        QVERIFY(reading.preferences.spellChecking);
        QVERIFY(reading.preferences.notifications);
    }

    void changesAreWrittenAtOnceAndReadBack()
    {
        {
            UserSettings settings(settingsPath());
            QCOMPARE(settings.preferences(), Preferences());
            QVERIFY(!QFile::exists(settingsPath())); // nothing written until something changes
            QSignalSpy changed(&settings, &UserSettings::changed);
            settings.setAppearance(static_cast<int>(Appearance::Dark));
            settings.setCloseToTray(true);
            settings.setSpellChecking(false);
            settings.setSpellLanguage(u"en_GB"_qs);
            settings.setNotifications(false);
            settings.setNotifications(false); // no change, no signal
            QCOMPARE(changed.size(), 5);
            QVERIFY(QFile::exists(settingsPath()));
        }
        // A new instance on the same path must read back, from the file alone, what the first one
        // wrote.
        const UserSettings again(settingsPath());
        // Fields in aggregate order: appearance, close to tray, spell checking, spell language,
        // notifications.
        const Preferences expected { Appearance::Dark, true, false, u"en_GB"_qs, false };
        QCOMPARE(again.preferences(), expected);
    }

    void valuesOutsideTheChoicesAreRefused()
    {
        UserSettings settings(settingsPath());
        QSignalSpy changed(&settings, &UserSettings::changed);
        // 3 and -1 lie outside the appearance values 0 to 2 that the rows above use, and a full
        // path is not a language name; none of them changes anything or signals.
        settings.setAppearance(3);
        settings.setAppearance(-1);
        settings.setSpellLanguage(u"/usr/share/hunspell/en_US"_qs);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(settings.preferences(), Preferences());
    }

    void aBrokenFileGivesWayToTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("appearance");
        QTest::addColumn<QString>("logLine");

        // Rows pair file contents with the appearance expected and the start of the log line; the
        // "purple" row reports its bad key by name.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe[\x01]\n=\x02\x03\n\xc3\x28", 14) << 0
                                        << u"Settings that meant nothing were set to their defaults: "_qs;
        QTest::newRow("one value of nonsense")
            << QByteArray("[General]\nappearance=purple\ncloseToTray=true\n") << 0
            << u"Settings that meant nothing were set to their defaults: appearance"_qs;
    }
    void aBrokenFileGivesWayToTheDefaults()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, logLine);
        writeRaw(contents);
        // The keys a damaged file seems to hold cannot be foretold; the line's start can.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"^"_qs + QRegularExpression::escape(logLine)));
        // Reading a damaged file logs the rejected keys and rewrites the file.
        const UserSettings settings(settingsPath());
        QTEST(static_cast<int>(settings.preferences().appearance), "appearance");
        // The file now holds what the program holds, and nothing else.
        QStringList keys = QSettings(settingsPath(), QSettings::IniFormat).allKeys();
        keys.sort();
        // The file's sorted keys must equal the keys of storedPreferences({}), so every key that
        // meant nothing was dropped when the file was rewritten.
        QCOMPARE(keys, storedPreferences({}).keys());
        const UserSettings again(settingsPath());
        // Reopening gives the same preferences, so the rewritten file reads back cleanly.
        QCOMPARE(again.preferences(), settings.preferences());
    }

    void aFileThatCannotBeReadIsLeftAndTheDefaultsHold()
    {
        QVERIFY(QDir().mkpath(settingsPath())); // a folder where the file belongs
        QTest::ignoreMessage(
            QtInfoMsg, qPrintable(u"The settings file could not be read; using the defaults: "_qs + settingsPath()));
        UserSettings settings(settingsPath());
        QCOMPARE(settings.preferences(), Preferences());
        // Saving into a folder fails and is logged, yet the value still changes in memory.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(u"The settings could not be saved: "_qs + settingsPath()));
        settings.setCloseToTray(true);
        QVERIFY(settings.closeToTray()); // it holds for this run
        // The folder is left in place, not replaced by a file.
        QVERIFY(QFileInfo(settingsPath()).isDir());
    }

    void autostartEntryComesAndGoes()
    {
        const QString folder = dir_.filePath(u"autostart"_qs);
        // The program path contains a space, to check quoting in the Exec line.
        const Autostart autostart(folder, u"/opt/My Apps/vexora-desktop"_qs);
        QVERIFY(!autostart.enabled());
        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.enabled());
        QCOMPARE(autostart.entryPath(), folder + u"/vexora-desktop.desktop"_qs);

        QProcess validate;
        // DESKTOP_FILE_VALIDATE is the validator's path, set when the test is built; any output or
        // a nonzero exit code fails the check.
        validate.start(QStringLiteral(DESKTOP_FILE_VALIDATE), { autostart.entryPath() });
        QVERIFY(validate.waitForFinished(30'000));
        QCOMPARE(validate.readAll(), QByteArray());
        QCOMPARE(validate.exitCode(), 0);

        QFile file(autostart.entryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\nExec=\"/opt/My Apps/vexora-desktop\" --hidden\n"));
        file.close();
        // The entry must not be executable by others.
        QCOMPARE(QFileInfo(autostart.entryPath()).permissions() & QFileDevice::ExeOther, 0);

        QVERIFY(autostart.setEnabled(false));
        QVERIFY(!autostart.enabled());
        // Disabling when the entry is already off still reports success.
        QVERIFY(autostart.setEnabled(false)); // already off
    }

    void startAtLoginIsTheAutostartEntry()
    {
        const QString folder = dir_.filePath(u"login"_qs);
        // startAtLogin reads whether the entry exists each time it is asked, not a stored flag, so
        // removing the file from outside turns it off.
        UserSettings settings(settingsPath(), Autostart(folder, u"/usr/bin/vexora-desktop"_qs));
        QSignalSpy changed(&settings, &UserSettings::changed);
        settings.setStartAtLogin(true);
        QVERIFY(QFile::exists(folder + u"/vexora-desktop.desktop"_qs));
        QVERIFY(QFile::remove(folder + u"/vexora-desktop.desktop"_qs)); // the desktop's own settings
        QVERIFY(!settings.startAtLogin());
        // Only setStartAtLogin emitted changed; removing the file from outside emitted nothing.
        QCOMPARE(changed.size(), 1);
        QVERIFY(!QFile::exists(settingsPath())); // not a stored preference
    }

    void autostartInAFolderThatRefuses()
    {
        // A plain file sits where the autostart folder should be, so the entry cannot be created.
        const QString blocker = dir_.filePath(u"not-a-folder"_qs);
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const Autostart autostart(blocker, u"/usr/bin/vexora-desktop"_qs);
        QTest::ignoreMessage(QtInfoMsg, qPrintable(u"Could not write the autostart entry "_qs + autostart.entryPath()));
        QVERIFY(!autostart.setEnabled(true));
        QVERIFY(!autostart.enabled());
    }

    void programsQuotedForTheExecKey_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("word");
        QTest::newRow("plain") << u"/usr/bin/vexora-desktop"_qs << u"/usr/bin/vexora-desktop"_qs;
        QTest::newRow("space") << u"/opt/a b/v"_qs << u"\"/opt/a b/v\""_qs;
        // Decoded, the program /x/"$\v must become "/x/\\"\\$\\\\v": the quote, the dollar and the
        // backslash each get a backslash, and every backslash is then doubled. A percent is
        // doubled to %% without quotes.
        QTest::newRow("quote, dollar, backslash") << u"/x/\"$\\v"_qs << u"\"/x/\\\\\"\\\\$\\\\\\\\v\""_qs;
        QTest::newRow("percent") << u"/x/100%/v"_qs << u"/x/100%%/v"_qs;
    }
    void programsQuotedForTheExecKey()
    {
        QFETCH(QString, program);
        QTEST(Autostart::execProgram(program), "word");
    }
};

// GUI-less test main, because nothing in this suite needs a display.
QTEST_GUILESS_MAIN(TstUserSettings)
#include "tst_user_settings.moc"
