// C++
#include <algorithm>

// Qt
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>

// Local
#include "app/form1.h"
#include "app/progressbardisplay.h"
#include "common/busystate.h"
#include "filelist/filelist.h"
#include "join/joinjob.h"
#include "support/settingssandbox.h"
#include "support/windowrig.h"
#include "support/enginefixtures.h"
#include "support/folderprocesses.h"
#include "support/photopictures.h"
#include "support/programfolder.h"
#include "support/recordingdialogs.h"
#include "support/scriptedrandom.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
// A 32 x 32 cursor file with its hot spot at (hotX, hotY): one 32-bit picture and its mask.
QByteArray CursorFileBytes(int hotX, int hotY)
{
    // 32 x 32 pixels at 4 bytes each is 4096 bytes; the 1-bit mask takes 4 bytes per row, 128
    // bytes.
    constexpr int kSide = 32;
    constexpr int kPixelBytes = kSide * kSide * 4;
    constexpr int kMaskBytes = kSide * 4;
    QByteArray bytes;
    // Writes a 16-bit value low byte first, the byte order the cursor format uses.
    const auto put16 = [&](int value) { bytes.append(char(value & 0xff)).append(char((value >> 8) & 0xff)); };
    const auto put32 = [&](int value) {
        put16(value & 0xffff);
        put16((value >> 16) & 0xffff);
    };
    // Header: reserved 0, type 2 for a cursor, and one image.
    put16(0), put16(2), put16(1);
    bytes.append(char(kSide)).append(char(kSide)).append('\0').append('\0');
    // A cursor's directory entry holds the hot spot; the data size is 40 + 4096 + 128 = 4264 and
    // it starts at 6 + 16 = 22, right after the header and the single entry.
    put16(hotX), put16(hotY), put32(40 + kPixelBytes + kMaskBytes), put32(6 + 16);
    // The info header's height is doubled because it covers both the picture and the mask; 1
    // plane, 32 bits, no compression.
    put32(40), put32(kSide), put32(kSide * 2), put16(1), put16(32), put32(0), put32(kPixelBytes + kMaskBytes);
    put32(0), put32(0), put32(0), put32(0);
    // Every pixel is the same fully opaque colour.
    for (int i = 0; i < kSide * kSide; ++i)
        put32(int(0xff000000u | 0x4080c0u));
    bytes.append(QByteArray(kMaskBytes, '\0'));
    return bytes;
}

// Sends a synthetic move to the control's centre directly, so the pointer logic runs without the
// real pointer or a shown window.
void MoveMouseOver(QWidget* control)
{
    const QPointF local(control->width() / 2.0, control->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, local, control->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(control, &move);
}

// Drops U+2060 word joiners so the progress bar's text can be compared with the text that was
// given.
QString WithoutWordJoiners(QString text)
{
    return text.remove(QChar(0x2060));
}
}

class TestForm1 : public QObject
{
    Q_OBJECT

public:
    explicit TestForm1(SettingsSandbox& sandbox) : m_sandbox(sandbox) {}

private slots:
    // Clears stored settings before each test so every window starts from an empty store unless a
    // test plants values.
    void init() { m_sandbox.clear(); }

    void windowLook()
    {
        WindowRig window;
        Form1& form = window.form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Tessaline"));
        // The controls' area and the band of the layout and sharing groups and the preview below it;
        // the window is no larger, and smaller where the screen is (everyControlCanBeReached).
        QCOMPARE(form.canvas()->size(), QSize(1064, 745));
        QCOMPARE(form.maximumSize(), QSize(1064, 745));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(form.Option1->font().family(), QStringLiteral("Arial"));
        QVERIFY(form.Frame5->font().bold());
        QCOMPARE(form.Frame5->font().pointSizeF(), 9.0);
        QCOMPARE(form.PushButton9->font().pointSizeF(), 11.25);
        QCOMPARE(form.ListView1->headerItem()->text(0), QStringLiteral("JPG File(s)"));
        QCOMPARE(form.ListView1->columnWidth(0), 433);
        QCOMPARE(form.ListView1->toolTip(), QStringLiteral("Drag and drop files here. Double-click item to remove it. "
                                                           "Move | line to right and out of window to reveal full names."));
        QCOMPARE(form.Frame7->title(), QString());
        // Every caption is shown whole, also where Qt's option indicator is wider than planned.
        for (QRadioButton* option : form.findChildren<QRadioButton*>())
            QVERIFY2(option->width() >= option->sizeHint().width(), qPrintable(option->objectName()));
        QVERIFY(window.dialogs.errors.isEmpty());
    }

    // On a first run the window shows 85 % quality, 40 % reduced size and the desktop folder with
    // a trailing slash; Frame4 is disabled while Option21 is checked.
    void firstRunShowsDefaultsAndStoresNothing()
    {
        WindowRig window;
        Form1& form = window.form;
        QVERIFY2(window.dialogs.errors.isEmpty(), qPrintable(window.dialogs.errors.join(QLatin1Char('\n'))));
        QVERIFY(form.Option1->isChecked() && !form.Option2->isChecked());
        QVERIFY(form.Option6->isChecked() && !form.Option7->isChecked());
        QVERIFY(form.Option21->isChecked() && !form.Option22->isChecked());
        QVERIFY(form.Option4->isChecked() && !form.Option3->isChecked());
        QCOMPARE(form.Slider1->value(), 85);
        QCOMPARE(form.Frame4->title(), QStringLiteral("85%"));
        QCOMPARE(form.Slider2->value(), 40);
        QCOMPARE(form.Label1->text(), QStringLiteral("40%"));
        QCOMPARE(form.Text1->text(), m_sandbox.desktopFolder() + QLatin1Char('/'));
        QVERIFY(!form.Frame4->isEnabled());
        QVERIFY(form.Frame7->isEnabled());
        QCOMPARE(form.ProgressBar1->format(), QStringLiteral("Progress Bar"));
        QCOMPARE(form.fileList().count(), 0);
        // Restoring is no change by the user: the store holds only the (here empty) sample list.
        QCOMPARE(m_sandbox.linesOnDisk(), QStringList{QStringLiteral("Snapshot=")});
    }

    // Each row clicks the partner first, so the following click on the other button is a real
    // change that must be stored.
    void groupClickStoresPairAndIsRestored_data()
    {
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("first");  // the pair's keys in table order
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("frame");  // the frame that follows the group, if any
        QTest::addColumn<bool>("frameEnabled");
        QTest::newRow("vertical") << "Option1" << "Option2" << "Option1" << "Option2" << "" << false;
        QTest::newRow("horizontal") << "Option2" << "Option1" << "Option1" << "Option2" << "" << false;
        QTest::newRow("reduced") << "Option6" << "Option7" << "Option6" << "Option7" << "" << false;
        QTest::newRow("full-sized") << "Option7" << "Option6" << "Option6" << "Option7" << "" << false;
        QTest::newRow("fixed quality") << "Option21" << "Option22" << "Option21" << "Option22" << "Frame4" << true;
        QTest::newRow("smart-detect") << "Option22" << "Option21" << "Option21" << "Option22" << "Frame4" << false;
        QTest::newRow("folder of original") << "Option4" << "Option3" << "Option4" << "Option3" << "Frame7" << false;
        QTest::newRow("this folder") << "Option3" << "Option4" << "Option4" << "Option3" << "Frame7" << true;
    }
    void groupClickStoresPairAndIsRestored()
    {
        QFETCH(QString, partner);
        QFETCH(QString, clicked);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, frame);
        QFETCH(bool, frameEnabled);
        // The clicked key must be stored as "True" and its partner as "False".
        const auto expectedOf = [&](const QString& key) { return QLatin1String(key == clicked ? "True" : "False"); };
        {
            // This window is destroyed at the end of the block, so the second start reads only
            // what the first stored.
            WindowRig window;
            Form1& form = window.form;
            form.findChild<QRadioButton*>(partner)->click();
            form.findChild<QRadioButton*>(clicked)->click();
            // QTRY_COMPARE retries, so the pair may reach the store after the click returns.
            QTRY_COMPARE(m_sandbox.onDisk(first), expectedOf(first));
            QTRY_COMPARE(m_sandbox.onDisk(second), expectedOf(second));
            if (!frame.isEmpty())
                QCOMPARE(form.findChild<QGroupBox*>(frame)->isEnabled(), frameEnabled);
        }
        // The next start shows the same choice, with its frame in the same state.
        WindowRig window;
        Form1& form = window.form;
        QVERIFY(window.dialogs.errors.isEmpty());
        QVERIFY(form.findChild<QRadioButton*>(clicked)->isChecked());
        QVERIFY(!form.findChild<QRadioButton*>(partner)->isChecked());
        if (!frame.isEmpty())
            QCOMPARE(form.findChild<QGroupBox*>(frame)->isEnabled(), frameEnabled);
    }

    void slidersStoreEveryValue_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("0") << 0;
        QTest::newRow("100") << 100;
        QTest::newRow("37") << 37;
    }
    // Example with 0: quality is stored as "0", while the reduced size becomes 1, shows "1%" and
    // is stored as "1".
    void slidersStoreEveryValue()
    {
        QFETCH(int, value);
        WindowRig window;
        Form1& form = window.form;
        form.Slider1->setValue(value);
        QCOMPARE(form.Frame4->title(), QString::number(value) + QLatin1Char('%'));
        QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Slider1")), QString::number(value));
        form.Slider2->setValue(value);
        // A picture reduced to 0 % would have no pixels: the reduced size goes down to 1 %.
        const int reduced = std::max(value, 1);
        QCOMPARE(form.Label1->text(), QString::number(reduced) + QLatin1Char('%'));
        QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Slider2")), QString::number(reduced));
        QCOMPARE(form.joinOptions().fixedQuality, value);
        QCOMPARE(form.joinOptions().reducePercent, reduced);
    }

    // A 0 stored by an earlier version is read as 1 % without a box, and the caption shows it.
    void storedReducedSizeOfZeroIsOnePercent()
    {
        // Planted before the rig starts, so loading reads it as stored.
        m_sandbox.plant(QStringLiteral("Slider2"), QStringLiteral("0"));
        WindowRig window;
        Form1& form = window.form;
        QVERIFY2(window.dialogs.errors.isEmpty(), qPrintable(window.dialogs.errors.join(QLatin1Char('\n'))));
        QCOMPARE(form.Slider2->value(), 1);
        QCOMPARE(form.Label1->text(), QStringLiteral("1%"));
        QCOMPARE(form.joinOptions().reducePercent, 1);
    }

    // The reduced-size caption tells the joined picture's pixel size, following the list, the
    // orientation and the slider; each side of each picture is rounded on its own, as the tool does.
    void reducedCaptionShowsThePixelSize()
    {
        QTemporaryDir inputs;
        WindowRig window;
        Form1& form = window.form;
        form.Slider2->setValue(50);
        form.fileList().append(MakeJpeg(inputs.filePath(QStringLiteral("a.jpg")), QSize(61, 41)));
        form.fileList().append(MakeJpeg(inputs.filePath(QStringLiteral("b.jpg")), QSize(33, 17)));
        QTRY_COMPARE(form.Label1->text(), QStringLiteral("50% (48 x 21 pixels)"));
        form.Option2->click();
        QTRY_COMPARE(form.Label1->text(), QStringLiteral("50% (31 x 30 pixels)"));
        form.Slider2->setValue(10);
        QTRY_COMPARE(form.Label1->text(), QStringLiteral("10% (6 x 6 pixels)"));
        form.fileList().clear();
        // With no pictures listed the caption is only the percentage.
        QTRY_COMPARE(form.Label1->text(), QStringLiteral("10%"));
    }

    void sliderKeysStoreEachStep()
    {
        WindowRig window;
        Form1& form = window.form;
        // Option22 enables Frame4 so the key clicks reach Slider1.
        form.Option22->click();
        QTest::keyClick(form.Slider1, Qt::Key_Right);
        // Right adds one step to the stored 85; PageDown then takes away a page of 10.
        QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Slider1")), QStringLiteral("86"));
        QTest::keyClick(form.Slider1, Qt::Key_PageDown);
        QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Slider1")), QStringLiteral("76"));
        QCOMPARE(form.Frame4->title(), QStringLiteral("76%"));
    }

    void folderBoxStoresEveryKeystroke()
    {
        {
            WindowRig window;
            Form1& form = window.form;
            // Clearing first shows that even an empty text is stored.
            form.Text1->clear();
            QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Text1")), QStringLiteral(""));
            QTest::keyClick(form.Text1, Qt::Key_Slash);
            QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Text1")), QStringLiteral("/"));
            QTest::keyClick(form.Text1, Qt::Key_X);
            QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Text1")), QStringLiteral("/x"));
            QTest::keyClick(form.Text1, Qt::Key_Backspace);
            QTest::keyClick(form.Text1, Qt::Key_Backspace);
            QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Text1")), QStringLiteral(""));
            QVERIFY(window.dialogs.errors.isEmpty());
        }
        // A stored empty text is restored as such; the desktop default is only for an absent key.
        WindowRig window;
        Form1& form = window.form;
        QCOMPARE(form.Text1->text(), QString());
        QVERIFY(window.dialogs.errors.isEmpty());
    }

    void folderBoxSelectsAllOnFocus()
    {
        WindowRig window;
        Form1& form = window.form;
        // The window must be shown and active for focus changes to take effect.
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.Text1->setText(QStringLiteral("/some/folder/"));
        form.PushButton2->setFocus();
        QVERIFY(!form.Text1->hasSelectedText());
        // Qt's own line edit selects only on Tab; a click into the box must select too.
        form.Text1->setFocus(Qt::MouseFocusReason);
        QCOMPARE(form.Text1->selectedText(), QStringLiteral("/some/folder/"));
        QCOMPARE(form.Text1->selectionStart(), 0);
    }

    void explanationBox()
    {
        // NotLoaded skips Form_Load; the explanation button still works without it.
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        form.PushButton8->click();
        // The \r\n pairs are kept exactly as the message is given.
        QCOMPARE(window.dialogs.messages,
                 QStringList{QStringLiteral(
                     "Smart-Detect will automatically detect the image quality of each input JPG file and use this "
                     "information to create a similar quality output JPG file.\r\n\r\n"
                     "Fixed Quality will use the same image quality for every output JPG file. At 0% the output "
                     "gets quality 1, the lowest a JPG file can have.")});
        QVERIFY(window.dialogs.errors.isEmpty());
    }

    void pointerFollowsTheMouse_data()
    {
        QTest::addColumn<QString>("control");
        // Controls that set the plain pointer, the nine push buttons that set the hand, and those
        // that leave it as it was.
        QTest::addColumn<int>("expected"); // PointerShape after the move; -1: unchanged
        for (const char* arrow : {"Form1", "Frame1", "Frame2", "Frame4", "Frame5", "Frame6", "Frame7", "Option21",
                                  "Option22", "ListView1"})
            QTest::newRow(arrow) << arrow << int(PointerShape::Default);
        for (int button = 1; button <= 9; ++button) {
            const QByteArray name = "PushButton" + QByteArray::number(button);
            QTest::newRow(name.constData()) << QString::fromLatin1(name) << int(PointerShape::Hand);
        }
        for (const char* silent : {"Option1", "Option3", "Option7", "Slider1", "Slider2", "Text1", "ProgressBar1"})
            QTest::newRow(silent) << silent << -1;
    }
    void pointerFollowsTheMouse()
    {
        QFETCH(QString, control);
        QFETCH(int, expected);
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        form.Option22->click(); // Frame4 takes the mouse only while enabled
        // Events of the list arrive at its viewport, so the move is sent there rather than to the
        // list itself.
        QWidget* widget = control == QLatin1String("Form1") ? &form : form.findChild<QWidget*>(control);
        if (control == QLatin1String("ListView1"))
            widget = form.ListView1->viewport();
        QVERIFY(widget);
        // Trying both starting shapes tells a control that leaves the shape alone from one that
        // sets it.
        for (PointerShape before : {PointerShape::Default, PointerShape::Hand}) {
            form.setShape(before);
            MoveMouseOver(widget);
            QCOMPARE(int(form.shape()), expected == -1 ? int(before) : expected);
        }
        // While busy the pointer is the hourglass, and no move changes it.
        {
            // The hold marks scan work for as long as it lives; once it ends the shape is back to
            // the plain pointer with the arrow cursor.
            const BusyState::Hold scan(form.busyState(), BusyState::Work::Scan);
            QCOMPARE(form.cursor().shape(), Qt::WaitCursor);
            MoveMouseOver(widget);
            QCOMPARE(form.shape(), PointerShape::Busy);
            QCOMPARE(form.cursor().shape(), Qt::WaitCursor);
        }
        QCOMPARE(form.shape(), PointerShape::Default);
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
    }

    void handPointerComesFromTheCursorFile_data()
    {
        // The shipped cursor is read from the path given by TESSALINE_HAND_CURSOR.
        QTest::addColumn<QByteArray>("file"); // empty: no file
        QTest::addColumn<int>("errorLine");   // 0: no error box
        QTest::addColumn<QPoint>("hotSpot");  // null: the hand is the arrow
        QTest::newRow("missing") << QByteArray() << 0 << QPoint();
        QTest::newRow("not a cursor") << QByteArray("not a cursor at all, just some text") << 104 << QPoint();
        QTest::newRow("cursor") << CursorFileBytes(5, 3) << 0 << QPoint(5, 3);
        QFile shipped(QStringLiteral(TESSALINE_HAND_CURSOR));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QTest::newRow("the hand we ship") << shipped.readAll() << 0 << QPoint(12, 1);
    }
    void handPointerComesFromTheCursorFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, errorLine);
        QFETCH(QPoint, hotSpot);
        // A null hot spot means the row expects the hand to fall back to the arrow.
        const bool fromFile = !hotSpot.isNull();
        QTemporaryDir programFolder;
        if (!file.isEmpty()) {
            // The file goes into the folder handed to the rig as the program folder, under the
            // name loading looks for.
            QFile cursor(programFolder.filePath(QStringLiteral("HAND-M.CUR")));
            QVERIFY(cursor.open(QIODevice::WriteOnly));
            cursor.write(file);
        }
        WindowRig window({}, programFolder.path());
        Form1& form = window.form;
        // Only the unreadable file raises an error, reported at step 104 of loading; a missing
        // file is silent.
        QCOMPARE(window.dialogs.errors.size(), errorLine ? 1 : 0);
        if (errorLine)
            QVERIFY2(window.dialogs.errors.first().contains(QStringLiteral("Form1.Form_Load at line 104")),
                     qPrintable(window.dialogs.errors.first()));
        form.setShape(PointerShape::Hand);
        QCOMPARE(form.cursor().shape(), fromFile ? Qt::BitmapCursor : Qt::ArrowCursor);
        if (fromFile)
            QCOMPARE(form.cursor().hotSpot(), hotSpot);
        form.setShape(PointerShape::Default);
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
    }

    void unusableStoredValueIsReportedAndSkipped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        // The loading step reported in the error box for the bad value.
        QTest::addColumn<int>("step");
        QTest::newRow("quality above range") << "Slider1" << "150" << 152;
        QTest::newRow("size not a number") << "Slider2" << "abc" << 144;
        QTest::newRow("orientation not a flag") << "Option1" << "maybe" << 136;
    }
    void unusableStoredValueIsReportedAndSkipped()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, step);
        m_sandbox.plant(key, stored);
        // Shows that loading carries on past the failing step.
        m_sandbox.plant(QStringLiteral("Option7"), QStringLiteral("True")); // a later step still runs
        WindowRig window;
        Form1& form = window.form;
        QCOMPARE(window.dialogs.errors.size(), 1);
        QVERIFY2(window.dialogs.errors.first().contains(QStringLiteral("in Plivane2021/08/31.Form1.Form_Load at line %1\r\r")
                                                     .arg(step)),
                 qPrintable(window.dialogs.errors.first()));
        // The unusable value is skipped, so the defaults stay: quality 85, reduced size 40,
        // Option1 checked.
        QCOMPARE(form.Slider1->value(), 85);
        QCOMPARE(form.Frame4->title(), QStringLiteral("85%"));
        QCOMPARE(form.Slider2->value(), 40);
        QVERIFY(form.Option1->isChecked());
        QVERIFY(form.Option7->isChecked());
    }

    // Option22 means fixed quality, so Frame4 and Slider1 are enabled; Option3 means the first
    // file's folder, so Frame7, Text1 and PushButton9 are disabled.
    void storedModesSetTheInterlocks()
    {
        m_sandbox.plant(QStringLiteral("Option21"), QStringLiteral("False"));
        m_sandbox.plant(QStringLiteral("Option22"), QStringLiteral("True"));
        m_sandbox.plant(QStringLiteral("Option4"), QStringLiteral("False"));
        m_sandbox.plant(QStringLiteral("Option3"), QStringLiteral("True"));
        m_sandbox.plant(QStringLiteral("Slider1"), QStringLiteral("60"));
        WindowRig window;
        Form1& form = window.form;
        QVERIFY(window.dialogs.errors.isEmpty());
        QVERIFY(form.Frame4->isEnabled());
        QVERIFY(form.Slider1->isEnabled());
        QCOMPARE(form.Frame4->title(), QStringLiteral("60%"));
        QVERIFY(!form.Frame7->isEnabled());
        QVERIFY(!form.Text1->isEnabled());
        QVERIFY(!form.PushButton9->isEnabled());
        QCOMPARE(form.joinOptions().qualityMode, QualityMode::Fixed);
        QCOMPARE(form.joinOptions().outputMode, OutputMode::FolderOfFirstFile);
    }

    void bothStoredFalseLeaveTheGroupUnselected()
    {
        m_sandbox.plant(QStringLiteral("Option1"), QStringLiteral("False"));
        // "0" is not "True", so neither button of the pair ends up checked.
        m_sandbox.plant(QStringLiteral("Option2"), QStringLiteral("0"));
        WindowRig window;
        Form1& form = window.form;
        QVERIFY(!form.Option1->isChecked());
        QVERIFY(!form.Option2->isChecked());
        // With neither button checked the join still uses horizontal.
        QCOMPARE(form.joinOptions().orientation, Orientation::Horizontal);
        // The group still works as one: choosing a button stores a proper pair.
        form.Option2->click();
        QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Option1")), QStringLiteral("False"));
        QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Option2")), QStringLiteral("True"));
    }

    void progressBarShowsTextAsGiven()
    {
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        ProgressDisplay& progress = form.progress();
        // Percent sequences are shown as written and not expanded the way QProgressBar expands its
        // format.
        progress.setText(QStringLiteral("Processing: 100%p %v %m.jpg"));
        QCOMPARE(progress.text(), QStringLiteral("Processing: 100%p %v %m.jpg"));
        QCOMPARE(WithoutWordJoiners(form.ProgressBar1->text()), QStringLiteral("Processing: 100%p %v %m.jpg"));
        // The value keeps 112, the fraction dropped, while the bar itself stops at 100.
        progress.setValue(112.5);
        QCOMPARE(progress.value(), 112);
        QCOMPARE(form.ProgressBar1->value(), 100);
        progress.setValue(0);
        QCOMPARE(form.ProgressBar1->value(), 0);
    }

    void joinFromTheWindow_data()
    {
        QTest::addColumn<QStringList>("choices"); // option buttons clicked, in order
        QTest::addColumn<int>("reducePercent");
        QTest::addColumn<int>("fixedQuality");
        QTest::addColumn<QSize>("joinedSize");
        QTest::addColumn<bool>("inFolderOfFirstFile");
        // Vertical at 50 %: 60x40 gives 30x20 and 50x30 gives 25x15, stacked 30 x 35; horizontal
        // at full size: 60 + 50 = 110 wide and the taller 40.
        QTest::newRow("vertical, reduced, fixed quality, this folder")
            << QStringList{"Option2", "Option7", "Option22"} << 50 << 70 << QSize(30, 35) << false;
        QTest::newRow("horizontal, full-sized, smart-detect, folder of first file")
            << QStringList{"Option3"} << 25 << 20 << QSize(110, 40) << true;
    }
    void joinFromTheWindow()
    {
        QFETCH(QStringList, choices);
        QFETCH(int, reducePercent);
        QFETCH(int, fixedQuality);
        QFETCH(QSize, joinedSize);
        QFETCH(bool, inFolderOfFirstFile);
        QTemporaryDir temp, inputs, output;
        RecordingDialogs dialogs;
        WindowRig window(dialogs, m_desktop, m_random, JoinEnvironmentIn(temp.path(), JoinEnvironment::kDefaultToolCycleMs));
        Form1& form = window.form;
        form.Form_Load();
        form.fileList().append(MakeJpeg(inputs.filePath(QStringLiteral("a.jpg")), QSize(60, 40), 92));
        form.fileList().append(MakeJpeg(inputs.filePath(QStringLiteral("b.jpg")), QSize(50, 30), 92));
        for (const QString& choice : choices)
            form.findChild<QRadioButton*>(choice)->click();
        form.Slider2->setValue(reducePercent);
        form.Slider1->setValue(fixedQuality);
        form.Text1->setText(output.path());

        const std::optional<JoinOutcome> outcome = window.join();

        // A plan is only present when the join actually ran.
        QVERIFY(outcome && outcome->plan);
        QCOMPARE(dialogs.messages, QStringList{QStringLiteral("Done.")});
        QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join(QLatin1Char('\n'))));
        // The picture must be in exactly one of the two folders, the one the choices point at.
        const QString joined = (inFolderOfFirstFile ? inputs : output).filePath(QStringLiteral("joined.jpg"));
        QVERIFY(QFile::exists(joined));
        QVERIFY(!QFile::exists((inFolderOfFirstFile ? output : inputs).filePath(QStringLiteral("joined.jpg"))));
        QCOMPARE(PictureSizeOf(joined), joinedSize);
        // The Smart-Detect row sets the slider to 20, so a plan quality above it shows the slider
        // was not used.
        if (form.joinOptions().qualityMode == QualityMode::Fixed) {
            QCOMPARE(ToolQualityOf(joined), fixedQuality);
        } else {
            // Smart-Detect takes the estimate of the inputs, not the slider.
            QVERIFY(outcome->plan->quality > fixedQuality);
            QCOMPARE(ToolQualityOf(joined), outcome->plan->quality);
        }
        // After the join the pointer, the bar's caption and value are reset and no temporary file
        // is left.
        QCOMPARE(form.shape(), PointerShape::Default);
        QCOMPARE(form.ProgressBar1->format(), QStringLiteral("Progress Bar"));
        QCOMPARE(form.ProgressBar1->value(), 0);
        QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList());
    }

    // A first start where the desktop folder was never made joins the samples at once: into the
    // pictures folder, or the home folder without one.
    void firstJoinWithoutDesktopFolder_data()
    {
        QTest::addColumn<bool>("withPictures");
        QTest::newRow("pictures folder") << true;
        QTest::newRow("home folder only") << false;
    }
    void firstJoinWithoutDesktopFolder()
    {
        QFETCH(bool, withPictures);
        const QDir home(m_sandbox.homeFolder());
        // The desktop folder is removed for this test; the guard recreates it and removes Pictures
        // and any joined.jpg in home, since the sandbox's home outlives the test.
        QDir(m_sandbox.desktopFolder()).removeRecursively();
        if (withPictures)
            home.mkdir(QStringLiteral("Pictures"));
        const auto restore = qScopeGuard([&] {
            QDir().mkpath(m_sandbox.desktopFolder());
            QDir(home.filePath(QStringLiteral("Pictures"))).removeRecursively();
            QFile::remove(home.filePath(QStringLiteral("joined.jpg")));
        });
        QTemporaryDir temp;
        ProgramFolder program;
        // 30x20 and 20x20 samples side by side at full size make 50x20.
        MakeJpeg(program.addSample(QStringLiteral("a.jpg")), QSize(30, 20));
        MakeJpeg(program.addSample(QStringLiteral("b.jpg")), QSize(20, 20));
        RecordingDialogs dialogs;
        WindowRig window(dialogs, m_desktop, m_random, JoinEnvironmentIn(temp.path(), JoinEnvironment::kDefaultToolCycleMs),
                         program.path());
        Form1& form = window.form;
        form.Form_Load();

        form.PushButton7->click();
        QVERIFY(window.join());

        QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join(QLatin1Char('\n'))));
        QCOMPARE(dialogs.messages, QStringList{QStringLiteral("Done.")});
        const QString expected = withPictures ? home.filePath(QStringLiteral("Pictures")) : home.path();
        // The folder chosen for the join is also shown in the box, with a trailing slash.
        QCOMPARE(form.Text1->text(), expected + QLatin1Char('/'));
        QCOMPARE(PictureSizeOf(QDir(expected).filePath(QStringLiteral("joined.jpg"))), QSize(50, 20));
    }

    // "~" in the folder box is the home folder for the join; the box and the store keep "~".
    void tildeInTheFolderBoxMeansHome_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("inHome"); // the folder under home that gets the picture
        QTest::newRow("home") << "~" << "";
        QTest::newRow("under home") << "~/Joined pictures/" << "Joined pictures";
    }
    void tildeInTheFolderBoxMeansHome()
    {
        QFETCH(QString, typed);
        QFETCH(QString, inHome);
        const QDir home(m_sandbox.homeFolder());
        // For the "home" row the path "." is home itself.
        home.mkpath(inHome.isEmpty() ? QStringLiteral(".") : inHome);
        const QString joined = QDir(home.filePath(inHome)).filePath(QStringLiteral("joined.jpg"));
        // The picture is written into the sandbox's home, which outlives this test, so it is
        // removed at the end.
        const auto removeJoined = qScopeGuard([&] { QFile::remove(joined); });
        QTemporaryDir temp, inputs;
        RecordingDialogs dialogs;
        WindowRig window(dialogs, m_desktop, m_random, JoinEnvironmentIn(temp.path(), JoinEnvironment::kDefaultToolCycleMs));
        Form1& form = window.form;
        form.Form_Load();
        form.fileList().append(MakeJpeg(inputs.filePath(QStringLiteral("a.jpg")), QSize(20, 10)));
        form.Text1->setText(typed);

        QVERIFY(window.join());

        // One JPEG alone is joined losslessly.
        QCOMPARE(dialogs.messages, QStringList{JoinOutcome::done(joined, {}, true).message});
        QVERIFY(QFile::exists(joined));
        // The store keeps the text as typed, "~" included, not the expanded path.
        QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Text1")), typed);
    }

    // While a join runs its button stops it, and so does Escape; the window is then as before the
    // join, and the next join works.
    void stopFromTheWindow_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Stop Joining") << false;
        QTest::newRow("Escape") << true;
    }
    void stopFromTheWindow()
    {
        QFETCH(bool, escape);
        QTemporaryDir temp, inputs, output;
        RecordingDialogs dialogs;
        // Passes a tool cycle of 10 where other tests pass kDefaultToolCycleMs.
        WindowRig window(dialogs, m_desktop, m_random, JoinEnvironmentIn(temp.path(), 10));
        Form1& form = window.form;
        form.Form_Load();
        form.show();
        // Escape is a shortcut of the window, which takes it only once active.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.Text1->setText(output.path());
        // The stop reaches the image tool's process.
        form.LosslessBox->setChecked(false);
        // Six copies of a 2400x1600 photo keep the tool busy long enough for the timer to find its
        // process.
        const QString photo = MakePhotoJpeg(inputs.filePath(QStringLiteral("photo.jpg")), QSize(2400, 1600));
        for (int i = 0; i < 6; ++i)
            form.fileList().append(photo);
        QStringList captions;
        QTimer press;
        // Every 2 ms looks for a process run from the temporary folder; on the first one found it
        // stops itself, records the button's caption, checks the busy pointer and stops the join,
        // so the stop happens exactly once.
        connect(&press, &QTimer::timeout, &form, [&] {
            if (ProcessesRunningFrom(temp.path()).isEmpty())
                return;
            press.stop();
            captions << form.PushButton2->text();
            QCOMPARE(form.shape(), PointerShape::Busy);
            if (escape)
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                form.PushButton2->click();
        });
        press.start(2);

        QVERIFY(window.join());

        QCOMPARE(captions, QStringList{QStringLiteral("&Stop Joining")});
        QCOMPARE(dialogs.messages, QStringList{QStringLiteral("Joining stopped.")});
        QVERIFY(dialogs.errors.isEmpty());
        QCOMPARE(form.PushButton2->text(), QStringLiteral("&Start Joining"));
        QCOMPARE(form.shape(), PointerShape::Default);
        QCOMPARE(form.ProgressBar1->format(), QStringLiteral("Progress Bar"));
        // A stopped join leaves nothing in the output or temporary folder and no process behind.
        QCOMPARE(EntriesOf(output.path()), QStringList());
        QCOMPARE(EntriesOf(temp.path()), QStringList());
        QCOMPARE(ProcessesRunningFrom(temp.path()), QList<pid_t>());

        // A second join of one small picture shows the window works normally after a stop.
        form.fileList().clear();
        form.fileList().append(MakeJpeg(inputs.filePath(QStringLiteral("small.jpg")), QSize(60, 40)));
        QVERIFY(window.join());
        QCOMPARE(dialogs.messages.last(), QStringLiteral("Done."));
        QCOMPARE(EntriesOf(output.path()), QStringList{QStringLiteral("joined.jpg")});
    }

    // Files sent to the window while a join writes wait in the list for the next join: the preview
    // shows them, so "Done." says how many pictures the written one holds.
    void filesSentDuringTheJoinWaitForTheNext_data()
    {
        QTest::addColumn<int>("joined");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("told");
        QTest::newRow("one sent") << 2 << 1
                                  << "Done. Joined 2 pictures; 1 added during the join is in the list for the next join.";
        QTest::newRow("two sent to a join of one") << 1 << 2
                                                   << "Done. Joined 1 picture; 2 added during the join are in the list "
                                                      "for the next join.";
    }
    void filesSentDuringTheJoinWaitForTheNext()
    {
        QFETCH(int, joined);
        QFETCH(int, sent);
        QFETCH(QString, told);
        QTemporaryDir temp, inputs, tool;
        const QString started = tool.filePath(QStringLiteral("started"));
        const QByteArray release = QFile::encodeName(tool.filePath(QStringLiteral("release")));
        JoinEnvironment environment = JoinEnvironmentIn(temp.path(), 10);
        // The script creates the "started" file, waits until a "release" file exists, then hands
        // its arguments to convert, so the join is held while the tool runs.
        environment.toolSource = WriteTestScript(tool.filePath(QStringLiteral("held-convert")),
                                                 "touch '" + QFile::encodeName(started) + "'\nwhile [ ! -e '" + release
                                                     + "' ]; do sleep 0.05; done\nexec convert \"$@\"");
        RecordingDialogs dialogs;
        WindowRig window(dialogs, m_desktop, m_random, environment);
        Form1& form = window.form;
        form.Form_Load();
        form.Text1->setText(inputs.path());
        form.LosslessBox->setChecked(false);
        for (int i = 0; i < joined; ++i)
            form.fileList().append(MakeJpeg(inputs.filePath(QStringLiteral("in%1.jpg").arg(i)), QSize(20, 10)));
        QStringList arriving;
        for (int i = 0; i < sent; ++i)
            arriving << MakeJpeg(inputs.filePath(QStringLiteral("sent%1.jpg").arg(i)), QSize(20, 10));
        // Sent once the tool writes; the tool goes on once they are in the list.
        QTimer watch;
        // Once the tool has started, all waiting files are sent in one call and the list is
        // emptied by exchange; once the list holds joined + sent files, the release file lets the
        // tool go on.
        connect(&watch, &QTimer::timeout, &form, [&] {
            if (!arriving.isEmpty() && QFile::exists(started))
                QVERIFY(form.addOpenedWith(std::exchange(arriving, {})));
            if (arriving.isEmpty() && form.fileList().count() == joined + sent)
                WriteTestFile(QFile::decodeName(release), "");
        });
        watch.start(2);

        const std::optional<JoinOutcome> outcome = window.join();

        QVERIFY(outcome && outcome->plan);
        // The plan holds only the files listed when the join began.
        QCOMPARE(outcome->plan->inputs.size(), joined);
        // Each 20x10 picture is joined side by side, so the width is 20 times the count.
        QCOMPARE(PictureSizeOf(inputs.filePath(QStringLiteral("joined.jpg"))), QSize(20 * joined, 10));
        QCOMPARE(dialogs.messages, QStringList{told});
        // The files sent during the join are still in the list afterwards.
        QCOMPARE(form.fileList().count(), joined + sent);
    }

private:
    SettingsSandbox& m_sandbox;
    RecordingDesktop m_desktop;
    ScriptedRandom m_random;
};

int main(int argc, char* argv[])
{
    return RunSandboxedTest<TestForm1, QApplication>(argc, argv);
}

#include "test_form1.moc"
