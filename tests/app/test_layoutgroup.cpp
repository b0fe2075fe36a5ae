// Qt
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

// Local
#include "app/colourbutton.h"
#include "app/form1.h"
#include "support/settingssandbox.h"
#include "support/windowrig.h"

using namespace tessaline;

// The window's layout group: every option stored when it changes and back at the next
// start, worded for the orientation, and a stored value it cannot use told by its start-up step.
class TestLayoutGroup : public QObject
{
    Q_OBJECT

public:
    // The sandbox is held by reference, so every slot works on the same stored settings.
    explicit TestLayoutGroup(SettingsSandbox& sandbox) : m_sandbox(sandbox) {}

private slots:
    // Clearing before each test function keeps values stored by an earlier test from reaching the
    // next window's start-up.
    void init() { m_sandbox.clear(); }

    void optionsAreStoredAndRestored()
    {
        {
            // The inner scope destroys this window before the second one is built, so the second
            // can only get its values from what was stored.
            WindowRig window;
            Form1& form = window.form;
            QCOMPARE(form.joinOptions().layout.background, QStringLiteral("white"));
            form.findChild<QComboBox*>("LayoutMatching")->setCurrentIndex(1);
            form.findChild<QComboBox*>("LayoutAlignment")->setCurrentIndex(2);
            form.findChild<QSpinBox*>("LayoutSpacing")->setValue(20);
            // One Up press from the default border of 0 gives the stored "1".
            QTest::keyClick(form.findChild<QSpinBox*>("LayoutBorder"), Qt::Key_Up);
            form.findChild<QSpinBox*>("LayoutColumns")->setValue(3);
            form.findChild<QComboBox*>("LayoutCaptions")->setCurrentIndex(3);
            form.findChild<QSpinBox*>("LayoutCaptionSize")->setValue(40);
            // Space toggles the check box, which is stored as "True".
            QTest::keyClick(form.findChild<QCheckBox*>("TrimOverlap"), Qt::Key_Space);
            // The colour answer is queued before the click, because the button's dialog takes its
            // reply from this list.
            window.dialogs.colourAnswers << QStringLiteral("#336699");
            form.findChild<ColourButton*>("LayoutBackground")->click();
            QCOMPARE(window.dialogs.colourCurrents, QStringList{"white"});
            // Each option is stored as its combo index or its plain value. QTRY_COMPARE retries
            // because the write may land after the change.
            for (const auto& [key, stored] : {std::pair{"LayoutMatching", "1"}, {"LayoutAlignment", "2"},
                                               {"LayoutSpacing", "20"}, {"LayoutBorder", "1"}, {"LayoutColumns", "3"},
                                               {"LayoutCaptions", "3"}, {"LayoutCaptionSize", "40"},
                                               {"LayoutBackground", "#336699"}, {"TrimOverlap", "True"}})
                QTRY_COMPARE(m_sandbox.onDisk(QLatin1String(key)), QLatin1String(stored));
            QVERIFY(window.dialogs.errors.isEmpty());
        }
        // This second window starts from the values stored above. Index 1 of matching reads back
        // as Match, alignment 2 as End, and captions 3 as Stem.
        WindowRig window;
        Form1& form = window.form;
        QVERIFY(window.dialogs.errors.isEmpty());
        const JoinLayout layout = form.joinOptions().layout;
        QCOMPARE(layout.matching, SizeMatching::Match);
        QCOMPARE(layout.alignment, Alignment::End);
        QCOMPARE(layout.background, QStringLiteral("#336699"));
        QCOMPARE(layout.spacing, 20);
        QCOMPARE(layout.border, 1);
        QCOMPARE(layout.columns, 3);
        QCOMPARE(layout.captions, CaptionKind::Stem);
        QCOMPARE(layout.captionSize, 40);
        QVERIFY(form.joinOptions().trimOverlap);
        QCOMPARE(form.findChild<QComboBox*>("LayoutCaptions")->currentText(), QStringLiteral("file name without extension"));
        // A cancelled dialog keeps the colour.
        form.findChild<ColourButton*>("LayoutBackground")->click();
        QCOMPARE(form.joinOptions().layout.background, QStringLiteral("#336699"));
    }

    // Each control shows whole inside the group, its last row too.
    void everyControlFitsTheGroup()
    {
        WindowRig window;
        Form1& form = window.form;
        // The window has to be shown and exposed before the layout gives the controls real
        // geometry.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* group = form.findChild<QGroupBox*>(QStringLiteral("LayoutGroup"));
        // Only direct children are checked, and each failure names the control.
        for (const QWidget* control : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(group->contentsRect().contains(control->geometry()), qPrintable(control->objectName()));
    }

    void captionsFollowTheOrientation()
    {
        // Option1 is planted off and Option2 on, so the window starts in the other orientation,
        // with alignment index 1.
        m_sandbox.plant(QStringLiteral("Option1"), QStringLiteral("False"));
        m_sandbox.plant(QStringLiteral("Option2"), QStringLiteral("True"));
        m_sandbox.plant(QStringLiteral("LayoutAlignment"), QStringLiteral("1"));
        WindowRig window;
        Form1& form = window.form;
        auto* matching = form.findChild<QComboBox*>("LayoutMatching");
        auto* alignment = form.findChild<QComboBox*>("LayoutAlignment");
        QCOMPARE(matching->itemText(1), QStringLiteral("Same width"));
        QCOMPARE(alignment->currentText(), QStringLiteral("Centre"));
        QCOMPARE(form.findChild<QSpinBox*>("LayoutColumns")->text(), QStringLiteral("All"));
        // Switching orientation rewords the items but keeps their indexes: index 1 reads "Centre"
        // before and "Middle" after.
        form.Option1->click();
        QCOMPARE(matching->itemText(1), QStringLiteral("Same height"));
        QCOMPARE(alignment->currentText(), QStringLiteral("Middle"));
        QCOMPARE(alignment->itemText(0), QStringLiteral("Top"));
        // Rewording is no choice of the user's: it is not saved with the choice of orientation.
        QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Option1")), QStringLiteral("True"));
        // The alignment index stays "1" after the rewording.
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("LayoutAlignment")), QStringLiteral("1"));
    }

    void unusableStoredValueIsReportedAndSkipped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("step");
        // The last column is the step number that the error box must quote for that key.
        QTest::newRow("matching beyond its choices") << "LayoutMatching" << "2" << 176;
        QTest::newRow("alignment not a number") << "LayoutAlignment" << "centre" << 178;
        QTest::newRow("background not a colour") << "LayoutBackground" << "sky blue" << 180;
        QTest::newRow("background see-through") << "LayoutBackground" << "transparent" << 180;
        QTest::newRow("spacing above range") << "LayoutSpacing" << "1001" << 182;
        QTest::newRow("border below range") << "LayoutBorder" << "-1" << 184;
        QTest::newRow("columns not a number") << "LayoutColumns" << "all" << 186;
        QTest::newRow("captions beyond their choices") << "LayoutCaptions" << "4" << 196;
        QTest::newRow("caption size below range") << "LayoutCaptionSize" << "5" << 198;
        QTest::newRow("removing overlaps not a flag") << "TrimOverlap" << "maybe" << 202;
    }
    void unusableStoredValueIsReportedAndSkipped()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, step);
        m_sandbox.plant(key, stored);
        // Columns is planted as "2" beside every other bad value. Reading columns 2 back at the
        // end shows that loading went on past the failing step. When columns is itself the bad
        // value, both plants write the same string.
        m_sandbox.plant(QStringLiteral("LayoutColumns"), key == QLatin1String("LayoutColumns") ? stored : QStringLiteral("2"));
        WindowRig window;
        Form1& form = window.form;
        // Exactly one error box appears, which names both the step and the key.
        QCOMPARE(window.dialogs.errors.size(), 1);
        QVERIFY2(window.dialogs.errors.first().contains(QStringLiteral("in Plivane2021/08/31.Form1.Form_Load at line %1\r\r")
                                                     .arg(step)),
                 qPrintable(window.dialogs.errors.first()));
        QVERIFY2(window.dialogs.errors.first().contains(key), qPrintable(window.dialogs.errors.first()));
        // The option keeps its default, and the later steps still run.
        const JoinLayout layout = form.joinOptions().layout;
        QCOMPARE(layout.background, QStringLiteral("white"));
        // Spacing and border both default to zero, so a non-zero sum means one of them took a bad
        // value.
        QCOMPARE(layout.spacing + layout.border, 0);
        QCOMPARE(layout.columns, key == QLatin1String("LayoutColumns") ? 0 : 2);
        QCOMPARE(layout.captions, CaptionKind::None);
        QCOMPARE(layout.captionSize, kDefaultCaptionSize);
    }

private:
    SettingsSandbox& m_sandbox;
};

int main(int argc, char* argv[])
{
    // The test object runs under a QApplication rather than a core application, because it creates
    // widgets.
    return RunSandboxedTest<TestLayoutGroup, QApplication>(argc, argv);
}

#include "test_layoutgroup.moc"
