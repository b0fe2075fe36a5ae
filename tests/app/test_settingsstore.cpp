// Qt
#include <QCoreApplication>
#include <QSet>
#include <QTest>

// Local
#include "app/settingsstore.h"
#include "common/guardedsteps.h"
#include "settingssandbox.h"

class TestSettingsStore : public QObject
{
    Q_OBJECT

public:
    explicit TestSettingsStore(SettingsSandbox& sandbox) : m_sandbox(sandbox) {}

private slots:
    void init() { m_sandbox.clear(); }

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
        QTest::newRow("negative") << "-1" << 1;
        QTest::newRow("fraction") << "0.5" << 1;
        QTest::newRow("blanks") << " 0 " << 0;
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
        QTest::newRow("half rounds to even, up") << "85.5" << true << 86;
        QTest::newRow("half rounds to even, down") << "84.5" << true << 84;
        QTest::newRow("negative") << "-3" << true << -3;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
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

    void absentKeysGiveDefaultsAndReadsWriteNothing()
    {
        SettingsStore store;
        QCOMPARE(store.readText(SettingFor(u"Text1")), m_sandbox.desktopFolder() + QLatin1Char('/'));
        QCOMPARE(store.readText(SettingFor(u"Extension")), QStringLiteral("jpg"));
        QCOMPARE(store.readText(SettingFor(u"Snapshot")), QString());
        QCOMPARE(store.readNumber(SettingFor(u"Slider1")), 85);
        QCOMPARE(store.readNumber(SettingFor(u"Slider2")), 40);
        QCOMPARE(store.readFlag(SettingFor(u"Option1")), true);
        QCOMPARE(store.readFlag(SettingFor(u"Option22")), false);
        QCOMPARE(store.readText(u"NoSuchKey", QStringLiteral("fallback")), QStringLiteral("fallback"));
        QCOMPARE(m_sandbox.linesOnDisk(), QStringList());
    }

    void writesEachFormExactly()
    {
        SettingsStore store;
        store.writeFlag(SettingFor(u"Option1"), false);
        store.writeFlag(SettingFor(u"Option2"), true);
        store.writeNumber(SettingFor(u"Slider1"), 7);
        const QString folder = QStringLiteral("/photos/with, comma and = sign/");
        store.writeText(u"Text1", folder);
        store.writeText(u"LastFolder", QString());

        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Option1")), QStringLiteral("False"));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Option2")), QStringLiteral("True"));
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Slider1")), QStringLiteral("7"));
        // An empty text is a stored value, not an absent key: it beats the default.
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("LastFolder")), QStringLiteral(""));
        QVERIFY(!m_sandbox.onDisk(QStringLiteral("LastFolder")).isNull());

        QCOMPARE(store.readFlag(SettingFor(u"Option1")), false);
        QCOMPARE(store.readNumber(SettingFor(u"Slider1")), 7);
        QCOMPARE(store.readText(SettingFor(u"Text1")), folder);
    }

    void unusableStoredValuesFail_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("fails");
        QTest::newRow("slider above range") << "Slider1" << "150" << true;
        QTest::newRow("slider below range") << "Slider1" << "-1" << true;
        QTest::newRow("slider not a number") << "Slider2" << "abc" << true;
        QTest::newRow("slider at 0") << "Slider2" << "0" << false;
        QTest::newRow("slider at 100") << "Slider1" << "100" << false;
        QTest::newRow("flag not a flag") << "Option4" << "yes" << true;
        QTest::newRow("flag of two numbers") << "Option3" << "1,2" << true;
    }
    void unusableStoredValuesFail()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(bool, fails);
        m_sandbox.plant(key, stored);
        const StoredSetting& setting = SettingFor(key);
        SettingsStore store;
        bool failed = false;
        try {
            if (setting.form == SettingForm::Flag)
                store.readFlag(setting);
            else
                store.readNumber(setting);
        } catch (const StepFailure& failure) {
            failed = true;
            QVERIFY2(failure.description().contains(key), qPrintable(failure.description()));
        }
        QCOMPARE(failed, fails);
    }

private:
    SettingsSandbox& m_sandbox;
};

int main(int argc, char* argv[])
{
    SettingsSandbox sandbox;
    QCoreApplication application(argc, argv);
    TestSettingsStore test(sandbox);
    return QTest::qExec(&test, argc, argv);
}

#include "test_settingsstore.moc"
