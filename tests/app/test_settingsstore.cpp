// POSIX
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTest>

// Local
#include "program/settingsstore.h"
#include "common/guardedsteps.h"
#include "support/settingssandbox.h"
#include "support/engineuser.h"
#include "support/recordingdialogs.h"

using namespace tessaline;

// Lets `SettingKey` serve as a `QTest` data column in `unusableStoredValuesFail_data`.
Q_DECLARE_METATYPE(tessaline::SettingKey)

namespace {
// What a child process found wrong, or "" when each check held.
QString Expect(bool holds, const QString& what)
{
    // Each failed check ends with a newline, so several results joined with += read as one report.
    // A child in which every check held returns an empty string, which the caller compares with
    // `QString()`.
    return holds ? QString() : what + QLatin1Char('\n');
}

// The bytes of a literal, NULs included.
template <qsizetype Size>
QByteArray Bytes(const char (&text)[Size])
{
    // `Size` counts the literal's closing NUL, so `Size - 1` keeps every byte before it. Embedded
    // NULs are kept too, which a plain `const char*` constructor would stop at: `Bytes("a\0b")` is
    // 3 bytes.
    return QByteArray(text, Size - 1);
}

// Reads the whole file as raw bytes, for a byte-exact comparison with what was written.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
}

class TestSettingsStore : public QObject
{
    Q_OBJECT

public:
    explicit TestSettingsStore(SettingsSandbox& sandbox) : m_sandbox(sandbox) {}

private slots:
    void init() { m_sandbox.clear(); }

    // Tests that hand the sandbox to the unprivileged user give it back to us and to its usual modes.
    void cleanup()
    {
        // Runs after every test slot. It returns the config folder to this process's user and
        // group with mode 0700, undoing the `chown` and `chmod` that some tests apply.
        const QByteArray folder = QFile::encodeName(configFolder());
        QVERIFY(chown(folder.constData(), getuid(), getgid()) == 0);
        QVERIFY(chmod(folder.constData(), 0700) == 0);
        // Removes the settings file, including any FIFO or unreadable file a test left in its
        // place.
        QFile::remove(m_sandbox.configFile());
    }

    // Setting names must be unique. Among settings restored at start-up, `restoreStep` must rise
    // strictly in table order, so table order is restore order.
    void tableRowsAreUniqueAndRestoredInStepOrder()
    {
        QSet<QString> keys;
        int lastStep = 0;
        for (const StoredSetting& setting : kSettingsTable) {
            QVERIFY2(!keys.contains(setting.name()), qPrintable(setting.name()));
            keys << setting.name();
            if (setting.restoredAtStartUp()) {
                QVERIFY2(setting.restoreStep > lastStep, qPrintable(setting.name()));
                lastStep = setting.restoreStep;
            }
        }
    }

    void flagFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // 1 true, 0 false, -1 cannot be converted
        QTest::newRow("True") << "True" << 1;
        QTest::newRow("False") << "False" << 0;
        QTest::newRow("any case") << "tRUE" << 1;
        QTest::newRow("default 1") << "1" << 1;
        QTest::newRow("default 0") << "0" << 0;
        // Any number other than zero reads as true: "-1" and "0.5" give true. Only a number equal
        // to zero is false, after surrounding blanks are trimmed. "True" and "False" match in any
        // case.
        QTest::newRow("negative") << "-1" << 1;
        QTest::newRow("fraction") << "0.5" << 1;
        QTest::newRow("blanks") << " 0 " << 0;
        // Text that is neither a number nor a flag word, and empty text, give no value.
        QTest::newRow("word") << "maybe" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void flagFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const std::optional<bool> flag = FlagFromText(text);
        QCOMPARE(flag.has_value() ? int(*flag) : -1, expected);
    }

    void numberFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<int>("expected");
        QTest::newRow("whole") << "85" << true << 85;
        QTest::newRow("blanks") << " 40 " << true << 40;
        // Halves round to even: 85.5 gives 86, but 84.5 gives 84.
        QTest::newRow("half rounds to even, up") << "85.5" << true << 86;
        QTest::newRow("half rounds to even, down") << "84.5" << true << 84;
        QTest::newRow("negative") << "-3" << true << -3;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        // A number outside the range of `int` gives no value rather than a clipped one.
        QTest::newRow("beyond int") << "1e20" << false << 0;
    }
    void numberFromText()
    {
        QFETCH(QString, text);
        QFETCH(bool, converts);
        QFETCH(int, expected);
        const std::optional<int> number = NumberFromText(text);
        QCOMPARE(number.has_value(), converts);
        if (converts)
            QCOMPARE(*number, expected);
    }

    // With no settings file, each read gives its table default. Reading alone must leave the disk
    // untouched.
    void absentKeysGiveDefaultsAndReadsWriteNothing()
    {
        SettingsStore store;
        QCOMPARE(store.readText(SettingFor(SettingKey::Text1)), m_sandbox.desktopFolder() + QLatin1Char('/'));
        QCOMPARE(store.readText(SettingFor(SettingKey::Extension)), QStringLiteral("jpg"));
        QCOMPARE(store.readText(SettingFor(SettingKey::Snapshot)), QString());
        QCOMPARE(store.readNumber(SettingFor(SettingKey::Slider1)), 85);
        QCOMPARE(store.readNumber(SettingFor(SettingKey::Slider2)), 40);
        QCOMPARE(store.readFlag(SettingFor(SettingKey::Option1)), true);
        QCOMPARE(store.readFlag(SettingFor(SettingKey::Option22)), false);
        QCOMPARE(m_sandbox.linesOnDisk(), QStringList());
    }

    // Flags are written as "True" and "False" and numbers in decimal. Text goes out unchanged,
    // commas and '=' included, and reads back the same.
    void writesEachFormExactly()
    {
        SettingsStore store;
        store.writeFlag(SettingFor(SettingKey::Option1), false);
        store.writeFlag(SettingFor(SettingKey::Option2), true);
        store.writeNumber(SettingFor(SettingKey::Slider1), 7);
        const QString folder = QStringLiteral("/photos/with, comma and = sign/");
        store.writeText(SettingFor(SettingKey::Text1), folder);
        store.writeText(SettingFor(SettingKey::LastFolder), QString());

        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Option1")), QStringLiteral("False"));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Option2")), QStringLiteral("True"));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Slider1")), QStringLiteral("7"));
        // An empty text is a stored value, not an absent key: it beats the default.
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("LastFolder")), QStringLiteral(""));
        QVERIFY(!m_sandbox.onDisk(QStringLiteral("LastFolder")).isNull());

        QCOMPARE(store.readFlag(SettingFor(SettingKey::Option1)), false);
        QCOMPARE(store.readNumber(SettingFor(SettingKey::Slider1)), 7);
        QCOMPARE(store.readText(SettingFor(SettingKey::Text1)), folder);
    }

    // The window's option changes wait a moment to go to the disk together; reads see them at
    // once, and what is still waiting when the store ends is saved then.
    void writesKeptForAMomentAreSaved()
    {
        {
            SettingsStore store;
            store.writeNumber(SettingFor(SettingKey::Slider1), 7, SaveWhen::Soon);
            store.writeFlag(SettingFor(SettingKey::Option1), false, SaveWhen::Soon);
            // Straight after a `SaveWhen::Soon` write the disk is unchanged, though the store
            // already answers reads with the new value.
            QCOMPARE(m_sandbox.onDisk(QStringLiteral("Slider1")), QString());
            QCOMPARE(store.readNumber(SettingFor(SettingKey::Slider1)), 7);
            // `QTRY_COMPARE` polls while running the event loop, which the delayed save needs
            // before it can happen.
            QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Slider1")), QStringLiteral("7"));
            // The flag written Soon just after the number reaches the disk in the same save.
            QCOMPARE(m_sandbox.onDisk(QStringLiteral("Option1")), QStringLiteral("False"));
            store.writeNumber(SettingFor(SettingKey::Slider2), 9, SaveWhen::Soon);
        }
        // Slider2 was still waiting when the store's scope ended, and it is on disk now.
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Slider2")), QStringLiteral("9"));
    }

    void unusableStoredValuesFail_data()
    {
        QTest::addColumn<SettingKey>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("fails");
        // Slider1 accepts 0 to 100, ends included. Slider2 accepts 0 and refuses -1. A flag
        // refuses "yes" and "1,2".
        QTest::newRow("slider above range") << SettingKey::Slider1 << "150" << true;
        QTest::newRow("slider below range") << SettingKey::Slider1 << "-1" << true;
        QTest::newRow("slider not a number") << SettingKey::Slider2 << "abc" << true;
        QTest::newRow("slider at 0") << SettingKey::Slider1 << "0" << false;
        QTest::newRow("reduced size at 0, as once stored") << SettingKey::Slider2 << "0" << false;
        QTest::newRow("reduced size below 0") << SettingKey::Slider2 << "-1" << true;
        QTest::newRow("slider at 100") << SettingKey::Slider1 << "100" << false;
        QTest::newRow("flag not a flag") << SettingKey::Option4 << "yes" << true;
        QTest::newRow("flag of two numbers") << SettingKey::Option3 << "1,2" << true;
    }
    void unusableStoredValuesFail()
    {
        QFETCH(SettingKey, key);
        QFETCH(QString, stored);
        QFETCH(bool, fails);
        const StoredSetting& setting = SettingFor(key);
        // `plant` puts the raw text under the key, skipping the store's checks.
        m_sandbox.plant(setting.name(), stored);
        SettingsStore store;
        bool failed = false;
        try {
            if (setting.form == SettingForm::Flag)
                store.readFlag(setting);
            else
                store.readNumber(setting);
        } catch (const StepFailure& failure) {
            failed = true;
            // The `StepFailure` description names the offending key.
            QVERIFY2(failure.description().contains(setting.name()), qPrintable(failure.description()));
        }
        QCOMPARE(failed, fails);

        // A value the program cannot use is still the user's: writing another key keeps it.
        store.writeText(SettingFor(SettingKey::LastFolder), QStringLiteral("/photos"));
        // A fresh store reads the planted text unchanged after another key was written, so writing
        // does not drop values the program rejects.
        QCOMPARE(SettingsStore().readText(setting), stored);
    }

    void damagedFileIsToldOnceAndItsGoodLinesKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("slider1");
        QTest::addColumn<bool>("damaged");
        // Lines that are not key=value lines are dropped, while the good lines before and after
        // them are kept.
        QTest::newRow("garbage bytes") << Bytes("[Tessaline]\nOption1=False\n\x01\xff\xfe\0junk\nSlider1=7\n")
                                       << 7 << true;
        QTest::newRow("broken section header") << QByteArray("[Tessaline\nOption1=False\nSlider1=7\n") << 7 << true;
        // A file of binary bytes only has no usable line, so Slider1 falls back to its default,
        // 85.
        QTest::newRow("nothing but binary") << Bytes("\0\x01\x02\xff\xfe\n\x7f") << 85 << true;
        // Duplicate keys are not damage: the last value, 7, wins and nothing is told.
        QTest::newRow("duplicate keys: the last wins") << QByteArray("[Tessaline]\nSlider1=9\nOption1=False\nSlider1=7\n")
                                                       << 7 << false;
    }
    void damagedFileIsToldOnceAndItsGoodLinesKept()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, slider1);
        QFETCH(bool, damaged);
        writeConfigFile(content);
        RecordingDialogs dialogs;
        SettingsStore store(dialogs);

        QCOMPARE(store.readNumber(SettingFor(SettingKey::Slider1)), slider1);
        // A second read adds no message: damage is told once per store.
        store.readFlag(SettingFor(SettingKey::Option1));
        store.writeNumber(SettingFor(SettingKey::Slider2), 3);
        store.writeFlag(SettingFor(SettingKey::Option4), false);

        QCOMPARE(dialogs.messages.size(), damaged ? 1 : 0);
        if (damaged)
            QVERIFY2(dialogs.messages.first().contains(m_sandbox.configFile()), qPrintable(dialogs.messages.first()));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Slider2")), QStringLiteral("3"));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Option4")), QStringLiteral("False"));
        // After the writes, Slider1=7 appears exactly once. In the duplicate case the earlier
        // Slider1=9 is gone.
        if (content.contains("Slider1=7"))
            QCOMPARE(m_sandbox.linesOnDisk().filter(QStringLiteral("Slider1=")), QStringList{QStringLiteral("Slider1=7")});
        // Rewritten without the damaged lines: the next start finds a sound file.
        RecordingDialogs nextStart;
        SettingsStore(nextStart).readNumber(SettingFor(SettingKey::Slider1));
        QCOMPARE(nextStart.messages, QStringList());
    }

    void unreadableFileIsToldAndNeverOverwritten()
    {
        const QByteArray content("[Tessaline]\nSlider1=7\n");
        writeConfigFile(content);
        // Mode 0 on the file makes it unreadable. Mode 0777 on the folder lets the other user
        // reach it.
        QVERIFY(chmod(QFile::encodeName(m_sandbox.configFile()).constData(), 0) == 0);
        QVERIFY(chmod(QFile::encodeName(configFolder()).constData(), 0777) == 0);

        const QString fileName = m_sandbox.configFile();
        // The lambda runs as another user and returns an `Expect` report. An empty report means
        // every check inside held.
        QCOMPARE(RunAsEngineUser(UnprivilegedEngineUser(), [&] {
                     RecordingDialogs dialogs;
                     SettingsStore store(dialogs);
                     QString wrong = Expect(store.readNumber(SettingFor(SettingKey::Slider1)) == 85, "Slider1 not at its default");
                     store.readFlag(SettingFor(SettingKey::Option1));
                     wrong += Expect(dialogs.messages.size() == 1, "not told once of the unreadable file");
                     wrong += Expect(dialogs.messages.value(0).contains(fileName)
                                         && dialogs.messages.value(0).contains(QLatin1String("Permission denied")),
                                     "no file name and reason in: " + dialogs.messages.value(0));
                     // Two failed writes add one message between them, after the one about the
                     // unreadable file, making two in all.
                     store.writeNumber(SettingFor(SettingKey::Slider1), 9);
                     store.writeNumber(SettingFor(SettingKey::Slider2), 10);
                     wrong += Expect(dialogs.messages.size() == 2, "not told once of the failed writes");
                     wrong += Expect(dialogs.messages.value(1).contains(QLatin1String("could not be saved")),
                                     "not told of the failed write: " + dialogs.messages.value(1));
                     // The options keep working for this run.
                     wrong += Expect(store.readNumber(SettingFor(SettingKey::Slider1)) == 9, "the choice was not kept");
                     return wrong;
                 }),
                 QString());
        // The file's bytes are exactly as planted: the failed writes never replaced it.
        QCOMPARE(FileBytes(m_sandbox.configFile()), content);
    }

    // A named pipe in the settings file's place would hold the program at its first read, before
    // any window: it is told as a file that cannot be read, and the options work from their
    // defaults and the choices of this run.
    void fileThatIsNoRegularFileIsToldAndNotWaitedOn()
    {
        QVERIFY(QDir().mkpath(configFolder()));
        const QByteArray fileName = QFile::encodeName(m_sandbox.configFile());
        // A FIFO in the settings file's place. A plain read of it would block until something
        // wrote to it.
        QCOMPARE(::mkfifo(fileName.constData(), 0600), 0);
        RecordingDialogs dialogs;
        {
            SettingsStore store(dialogs);
            QCOMPARE(store.readNumber(SettingFor(SettingKey::Slider1)), 85);
            store.writeNumber(SettingFor(SettingKey::Slider1), 9);
            QCOMPARE(store.readNumber(SettingFor(SettingKey::Slider1)), 9);
        }
        QCOMPARE(dialogs.messages.size(), 2);
        // The FIFO is told as a file that is not a regular file, and the defaults are used.
        QCOMPARE(dialogs.messages[0], "The settings file " + m_sandbox.configFile()
                                          + " cannot be read (it is not a regular file). The saved options are not used.");
        QVERIFY2(dialogs.messages[1].contains("could not be saved"), qPrintable(dialogs.messages[1]));
        struct stat info {};
        // The FIFO is still there after the store ends: it was not replaced by a regular file.
        QVERIFY(::stat(fileName.constData(), &info) == 0 && S_ISFIFO(info.st_mode));
    }

    void unwritableFolderIsToldAndChoicesAreSavedOnceItTakesFiles_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("settings file there") << true;
        QTest::newRow("no settings file yet") << false;
    }
    void unwritableFolderIsToldAndChoicesAreSavedOnceItTakesFiles()
    {
        QFETCH(bool, fileExists);
        const EngineTestUser user = UnprivilegedEngineUser();
        QFile::remove(m_sandbox.configFile());
        if (fileExists) {
            writeConfigFile("[Tessaline]\nOption1=False\n");
            // The file belongs to the other user, so only the folder's mode stops the writes.
            QVERIFY(chown(QFile::encodeName(m_sandbox.configFile()).constData(), user.uid, user.gid) == 0);
        }
        const QByteArray folder = QFile::encodeName(configFolder());
        QVERIFY(chown(folder.constData(), user.uid, user.gid) == 0);
        // Mode 0555 on the folder lets the owner read and enter it but not create files in it.
        QVERIFY(chmod(folder.constData(), 0555) == 0);

        const QString fileName = m_sandbox.configFile();
        QCOMPARE(RunAsEngineUser(user, [&] {
                     RecordingDialogs dialogs;
                     SettingsStore store(dialogs);
                     // With the file, Option1 reads false from "Option1=False". Without it,
                     // Option1 reads its default, true. Either way the result differs from
                     // `fileExists`.
                     QString wrong = Expect(store.readFlag(SettingFor(SettingKey::Option1)) != fileExists, "Option1 not read");
                     wrong += Expect(dialogs.messages.isEmpty(), "told of a file that reads well");
                     store.writeNumber(SettingFor(SettingKey::Slider1), 9);
                     store.readFlag(SettingFor(SettingKey::Option1));
                     store.writeNumber(SettingFor(SettingKey::Slider2), 10);
                     // Two failed writes with a read between them still give one message.
                     wrong += Expect(dialogs.messages.size() == 1, "not told once of the failed writes");
                     wrong += Expect(dialogs.messages.value(0).contains(fileName)
                                         && dialogs.messages.value(0).contains(QLatin1String("Permission denied")),
                                     "no file name and reason in: " + dialogs.messages.value(0));
                     wrong += Expect(store.readNumber(SettingFor(SettingKey::Slider1)) == 9, "the choice was not kept");
                     // As the folder's owner, the user can make it writable again. The next write
                     // then succeeds and tells nothing.
                     chmod(folder.constData(), 0755);
                     store.writeFlag(SettingFor(SettingKey::Option4), false);
                     wrong += Expect(dialogs.messages.size() == 1, "told of a write that went through");
                     return wrong;
                 }),
                 QString());
        // Without a file at the start, Option1 was never written, so the key is absent.
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Option1")), fileExists ? QStringLiteral("False") : QString());
        // Slider1 and Slider2, which failed earlier, are on disk now: the successful write saved
        // them along with Option4.
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Slider1")), QStringLiteral("9"));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Slider2")), QStringLiteral("10"));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Option4")), QStringLiteral("False"));
    }

    void writesOfOtherWritersAreKept()
    {
        RecordingDialogs dialogs;
        SettingsStore store(dialogs);
        store.writeFlag(SettingFor(SettingKey::Option1), false);
        // This store has read the file before the other writers change it.
        QCOMPARE(store.readNumber(SettingFor(SettingKey::Slider1)), 85);

        // A second running copy of the program.
        QCOMPARE(RunInChildProcess([] {
                     SettingsStore second;
                     second.writeNumber(SettingFor(SettingKey::Slider2), 55);
                     // The child sees Option1 false at once: a write without `SaveWhen::Soon` is
                     // on disk when the call returns.
                     return Expect(!second.readFlag(SettingFor(SettingKey::Option1)), "the first copy's write not seen");
                 }),
                 QString());
        // A second store in this program, and a hand edit while the program runs.
        SettingsStore(dialogs).writeText(SettingFor(SettingKey::LastFolder), QStringLiteral("/photos"));
        QFile file(m_sandbox.configFile());
        QVERIFY(file.open(QIODevice::Append));
        file.write("Extension=png\n");
        file.close();

        store.writeNumber(SettingFor(SettingKey::Slider1), 7);
        // After its own write, this store reads the child's 55, not a value held from before.
        QCOMPARE(store.readNumber(SettingFor(SettingKey::Slider2)), 55);
        // The store's write kept every other writer's key: its own Option1, the child's Slider2,
        // the second store's LastFolder and the appended Extension line.
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Option1")), QStringLiteral("False"));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Slider2")), QStringLiteral("55"));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("LastFolder")), QStringLiteral("/photos"));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Extension")), QStringLiteral("png"));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Slider1")), QStringLiteral("7"));
        QCOMPARE(dialogs.messages, QStringList());
    }

private:
    // The absolute folder of the settings file, which the tests `chown`, `chmod` and create.
    QString configFolder() const { return QFileInfo(m_sandbox.configFile()).absolutePath(); }

    // Writes the settings file byte for byte, as a hand edit or a damaged disk would leave it.
    void writeConfigFile(const QByteArray& content)
    {
        QFile file(m_sandbox.configFile());
        // Truncating replaces any earlier file whole, and the size check confirms every byte was
        // written.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
    }

    SettingsSandbox& m_sandbox;
};

int main(int argc, char* argv[])
{
    // Runs this test class through `RunSandboxedTest` with a `QCoreApplication`, so no GUI
    // application object is made.
    return RunSandboxedTest<TestSettingsStore, QCoreApplication>(argc, argv);
}

#include "test_settingsstore.moc"
