// Qt
#include <QTest>

// Local
#include "common/guardedsteps.h"
#include "support/recordingdialogs.h"

using namespace tessaline;

// Checks the wording of the error box and how GuardedSteps runs numbered steps. Each step that
// throws a StepFailure or a std::runtime_error becomes one error box, sent to the dialogs object
// the steps were given, and the steps after it still run. RecordingDialogs keeps every error text,
// so each test reads exactly what the user would see. The test form of a step returns the step's
// own answer, and counts a step that throws as true.
class TestGuardedSteps : public QObject
{
    Q_OBJECT

private slots:
    void errorBoxText();
    void failedStepReportsAndCarriesOn();
    void failedTestCountsAsTrue();
};

void TestGuardedSteps::errorBoxText()
{
    // The message comes first, then "\r\n", then "in" with the location and the line number, then
    // "\r\r" and a closing request line. With two parts, OperationLocation puts a fixed leading
    // part before the form and method names.
    QCOMPARE(ErrorBoxText(QStringLiteral("Division by zero"), OperationLocation("Form1", "PushButton2_Click"), 178),
             QStringLiteral("Division by zero\r\nin Plivane2021/08/31.Form1.PushButton2_Click at line 178\r\r"
                            "Please email screenshot of this message to support@tessaline.org"));
    // Given three parts, OperationLocation joins them with dots exactly as given, and adds no
    // leading part of its own.
    QCOMPARE(OperationLocation("Dornwick2021/08/31", "AddFolder", "GetSubDirectories2016"),
             QStringLiteral("Dornwick2021/08/31.AddFolder.GetSubDirectories2016"));
}

void TestGuardedSteps::failedStepReportsAndCarriesOn()
{
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, OperationLocation("Form1", "Form_Load"));
    QStringList done;
    steps.run(100, [&] { done << "100"; });
    // Steps 102 and 104 throw different exception types. Each is caught and gives one box, and
    // step 106 still runs, so done holds only 100 and 106.
    steps.run(102, [&] { throw StepFailure(QStringLiteral("Type mismatch")); });
    steps.run(104, [&] { throw std::runtime_error("out of memory"); });
    steps.run(106, [&] { done << "106"; });
    QCOMPARE(done, QStringList({"100", "106"}));
    QCOMPARE(dialogs.errors.size(), 2);
    QVERIFY(dialogs.errors[0].startsWith("Type mismatch\r\nin Plivane2021/08/31.Form1.Form_Load at line 102\r\r"));
    // For a std::runtime_error the what() text becomes the message. Only the start and the line
    // part are checked, not the leading location part.
    QVERIFY(dialogs.errors[1].startsWith("out of memory\r\n"));
    QVERIFY(dialogs.errors[1].contains(" at line 104\r\r"));
}

void TestGuardedSteps::failedTestCountsAsTrue()
{
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("x"));
    QVERIFY(steps.test(156, [] { return true; }));
    QVERIFY(!steps.test(156, [] { return false; }));
    QVERIFY(dialogs.errors.isEmpty());
    // A step that throws counts as true, so a guarded condition still takes its branch, and the
    // failure is reported once with its line.
    QVERIFY(steps.test(156, []() -> bool { throw StepFailure(QStringLiteral("Invalid use of Null")); }));
    QCOMPARE(dialogs.errors.size(), 1);
    QVERIFY(dialogs.errors[0].contains("at line 156"));
}

QTEST_GUILESS_MAIN(TestGuardedSteps)
#include "test_guardedsteps.moc"
