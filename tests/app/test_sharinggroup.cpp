// Qt
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "app/form1.h"
#include "join/joinjob.h"
#include "support/enginefixtures.h"
#include "support/photopictures.h"
#include "support/settingssandbox.h"
#include "support/testpictures.h"
#include "support/windowrig.h"

using namespace tessaline;

// The window's sharing group: the longest side and the size limit stored when they change, back at
// the next start and in the join's options, and a stored value it cannot use told by its own step.
class TestSharingGroup : public QObject
{
    Q_OBJECT

public:
    explicit TestSharingGroup(SettingsSandbox& sandbox) : m_sandbox(sandbox) {}

private slots:
    void init() { m_sandbox.clear(); }

    void limitsAreStoredAndRestored()
    {
        {
            WindowRig window;
            Form1& form = window.form;
            QCOMPARE(form.joinOptions().maxSide, 0);
            QCOMPARE(form.joinOptions().maxBytes, 0);
            QCOMPARE(form.findChild<QSpinBox*>("MaxSide")->text(), QStringLiteral("No limit"));
            form.findChild<QSpinBox*>("MaxSide")->setValue(1600);
            form.findChild<QSpinBox*>("MaxSizeKB")->setValue(2000);
            QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("MaxSide")), QStringLiteral("1600"));
            QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("MaxSizeKB")), QStringLiteral("2000"));
        }
        WindowRig window;
        QVERIFY(window.dialogs.errors.isEmpty());
        QCOMPARE(window.form.joinOptions().maxSide, 1600);
        // Kilobytes of 1000 bytes: a file within them fits a limit of 1024 too.
        QCOMPARE(window.form.joinOptions().maxBytes, 2000 * 1000);
    }

    void unusableStoredValueIsReportedAndSkipped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("step");
        QTest::newRow("longest side past JPEG") << "MaxSide" << "65501" << 192;
        QTest::newRow("size limit not a number") << "MaxSizeKB" << "2 MB" << 194;
        QTest::newRow("pages of an unknown kind") << "PagesMode" << "3" << 204;
        QTest::newRow("pages of no pixels") << "PagesValue" << "0" << 206;
    }
    void unusableStoredValueIsReportedAndSkipped()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, step);
        m_sandbox.plant(key, stored);
        WindowRig window;
        QCOMPARE(window.dialogs.errors.size(), 1);
        QVERIFY2(window.dialogs.errors.first().contains(QStringLiteral(".Form1.Form_Load at line %1\r\r").arg(step)),
                 qPrintable(window.dialogs.errors.first()));
        QVERIFY(window.dialogs.errors.first().contains(key));
        QCOMPARE(window.form.joinOptions().maxSide + window.form.joinOptions().maxBytes, 0);
        QCOMPARE(window.form.joinOptions().pages.by, PageSplit::None);
    }

    void pagesAreStoredAndRestored()
    {
        {
            WindowRig window;
            QCOMPARE(window.form.joinOptions().pages.by, PageSplit::None);
            window.form.findChild<QComboBox*>("PagesMode")->setCurrentIndex(2);
            window.form.findChild<QSpinBox*>("PagesValue")->setValue(7);
            QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("PagesMode")), QStringLiteral("2"));
            QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("PagesValue")), QStringLiteral("7"));
        }
        WindowRig window;
        QVERIFY(window.dialogs.errors.isEmpty());
        QCOMPARE(window.form.joinOptions().pages.by, PageSplit::Count);
        QCOMPARE(window.form.joinOptions().pages.value, 7);
    }

    // A join too long for JPEG offers pages instead of a refusal; yes sets them and joins again.
    void tooLongJoinOffersPages()
    {
        JoiningWindow joining;
        WindowRig& window = joining.window;
        Form1& form = window.form;
        const QString strip = MakeFlatJpeg(joining.folder.filePath(QStringLiteral("strip.jpg")), QSize(16, 33000), Qt::gray);
        form.fileList().append(strip);
        form.fileList().append(strip);
        form.Option2->click();
        const QList<JoinOutcome> outcomes = JoinAnsweringYes(window);
        QCOMPARE(outcomes.size(), 2);
        QCOMPARE(outcomes.first().status, JoinOutcome::Status::Refused);
        QVERIFY2(window.dialogs.questions.first().endsWith(QStringLiteral("Cut it into pages of at most 65500 px and join again?")),
                 qPrintable(window.dialogs.questions.first()));
        QCOMPARE(form.joinOptions().pages.by, PageSplit::Length);
        QCOMPARE(form.joinOptions().pages.value, 65500);
        QCOMPARE(outcomes.last().status, JoinOutcome::Status::Done);
        QCOMPARE(outcomes.last().pagePaths.size(), 2);
    }

    // A join that its limit refuses offers a longest side that fits; yes sets it and joins again.
    void refusedLimitOffersALongestSide()
    {
        JoiningWindow joining;
        WindowRig& window = joining.window;
        Form1& form = window.form;
        form.fileList().append(MakePhotoJpeg(joining.folder.filePath(QStringLiteral("a.jpg")), QSize(640, 480)));
        form.findChild<QSpinBox*>("MaxSizeKB")->setValue(1);
        const QList<JoinOutcome> outcomes = JoinAnsweringYes(window);
        QCOMPARE(outcomes.size(), 2);
        const JoinOutcome& refused = outcomes.first();
        QCOMPARE(refused.status, JoinOutcome::Status::Refused);
        QVERIFY(refused.fittingSide && *refused.fittingSide < 640);
        QVERIFY2(window.dialogs.questions.first().endsWith(
                     QStringLiteral("Set \"Longest side at most\" to %1 px and join again?").arg(*refused.fittingSide)),
                 qPrintable(window.dialogs.questions.first()));
        QCOMPARE(form.joinOptions().maxSide, *refused.fittingSide);
        QCOMPARE(outcomes.last().plan->options.maxSide, *refused.fittingSide);
        QCOMPARE(std::max(outcomes.last().plan->joinedSize.width(), outcomes.last().plan->joinedSize.height()),
                 *refused.fittingSide);
    }

private:
    // A window that joins into a folder of its own, with the tool's temporary folder beside it.
    struct JoiningWindow
    {
        JoiningWindow() { window.form.Text1->setText(folder.path()); }

        QTemporaryDir temp;
        QTemporaryDir folder;
        WindowRig window{JoinEnvironmentIn(temp.path())};
    };

    // Starts a join that is refused with an offer, answers yes, and waits for the join after it.
    static QList<JoinOutcome> JoinAnsweringYes(WindowRig& window)
    {
        window.dialogs.yesNoAnswers << true;
        QList<JoinOutcome> outcomes;
        QObject::connect(&window.core.join, &JoinJob::finished, [&outcomes](const JoinOutcome& ended) { outcomes << ended; });
        window.form.PushButton2->click();
        // The caller compares the count: two when the offer was made and taken.
        return QTest::qWaitFor([&outcomes] { return outcomes.size() == 2; }, WindowRig::kLongestJoinMs) ? outcomes
                                                                                                       : QList<JoinOutcome>();
    }

    SettingsSandbox& m_sandbox;
};

int main(int argc, char* argv[])
{
    return RunSandboxedTest<TestSharingGroup, QApplication>(argc, argv);
}

#include "test_sharinggroup.moc"
