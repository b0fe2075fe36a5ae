// C++
#include <algorithm>

// Qt
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// Local
#include "app/form1.h"
#include "app/picturebutton.h"
#include "app/previewpanel.h"
#include "join/joinrefusals.h"
#include "preview/livepreview.h"
#include "support/enginefixtures.h"
#include "support/folderprocesses.h"
#include "support/photopictures.h"
#include "support/settingssandbox.h"
#include "support/testpictures.h"
#include "support/windowrig.h"

using namespace tessaline;

namespace {
// Lets the window run until the preview of its latest change is shown.
bool WaitForPreview(Form1& form)
{
    return QTest::qWaitFor([&] { return !form.livePreview().pending(); }, 20000);
}

// Counts the paint events of the widget it watches that come while the condition holds.
class PaintCounter : public QObject
{
public:
    PaintCounter(QWidget& widget, std::function<bool()> condition) : m_condition(std::move(condition))
    {
        widget.installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint && m_condition();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_condition;
};

void ShowActive(Form1& form)
{
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// Where a control is on the window's canvas, which keeps every control's place while it scrolls.
QRect PlaceOnCanvas(const Form1& form, const QWidget& control)
{
    return QRect(control.mapTo(form.canvas(), QPoint(0, 0)), control.size());
}

// The part of the canvas the window shows now.
QRect ShownArea(const Form1& form)
{
    const QWidget* viewport = form.findChild<QScrollArea*>()->viewport();
    return QRect(form.canvas()->mapFrom(viewport, QPoint(0, 0)), viewport->size());
}

// Reading order on the window: the left column before the right one, within a column a row
// below another after it, and within a row (one holding the other's middle) left to right.
bool ReadsBefore(const Form1& form, const QRect& first, const QRect& second)
{
    const int rightColumn = form.Frame5->x();
    const bool firstOnRight = first.left() >= rightColumn;
    const bool secondOnRight = second.left() >= rightColumn;
    if (firstOnRight != secondOnRight)
        return secondOnRight;
    const bool sameRow = (first.top() <= second.center().y() && second.center().y() <= first.bottom())
        || (second.top() <= first.center().y() && first.center().y() <= second.bottom());
    if (sameRow)
        return first.left() < second.left();
    return first.center().y() < second.top();
}

// The controls Tab reaches from the list, in order, once round the window.
QStringList WalkTab(Form1& form)
{
    form.ListView1->setFocus(Qt::TabFocusReason);
    QStringList walked{form.ListView1->objectName()};
    for (int presses = 0; presses < 100; ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == form.ListView1)
            break;
        walked << QApplication::focusWidget()->objectName();
    }
    return walked;
}

// The style's room for a caption in its control, as the control paints it.
QRect CaptionRoom(QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QRadioButton*>(&button))
        contents = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<QCheckBox*>(&button))
        contents = QStyle::SE_CheckBoxContents;
    // The arrow buttons paint their caption inside their own margins, under the picture.
    if (qobject_cast<PictureButton*>(&button))
        return button.rect().adjusted(4, 6, -4, -6);
    QRect room = button.style()->subElementRect(contents, &option, &button);
    if (!button.icon().isNull())
        room.setLeft(room.left() + button.iconSize().width() + 4);
    return room;
}

// The caption's parts that must each fit across: the whole caption, or each word where the
// control wraps it onto lines of its own (the arrow buttons, their two lines under the picture).
QStringList CaptionLines(const QAbstractButton& button)
{
    const QString caption = QString(button.text()).remove(QLatin1Char('&'));
    if (qobject_cast<const PictureButton*>(&button))
        return caption.split(QLatin1Char(' '));
    return {caption};
}

// Whether the control shows its caption whole; the reason when not.
QString CaptionCut(const QWidget& control, const QStringList& lines, const QRect& room)
{
    const QFontMetrics metrics = control.fontMetrics();
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int high = metrics.height() * int(lines.size());
    if (widest <= room.width() && high <= room.height())
        return {};
    return QStringLiteral("%1 \"%2\" needs %3 x %4, has %5 x %6")
        .arg(control.objectName(), lines.join(QLatin1Char(' ')))
        .arg(widest)
        .arg(high)
        .arg(room.width())
        .arg(room.height());
}
}

class TestPreviewWindow : public QObject
{
    Q_OBJECT

public:
    explicit TestPreviewWindow(SettingsSandbox& sandbox) : m_sandbox(sandbox) {}

private slots:
    // Ctrl+Q closes the last window, which must not end the test.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { m_sandbox.clear(); }

    // The panel follows the list and the options, and says in place of the picture why a join
    // would be refused.
    void panelFollowsListAndOptions()
    {
        QTemporaryDir temp, inputs;
        WindowRig window(JoinEnvironmentIn(temp.path()));
        Form1& form = window.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(WaitForPreview(form));
        QCOMPARE(form.Preview1->picture()->text(), kNoFilesAdded);

        form.Text1->setText(inputs.path());
        form.fileList().append(MakeJpeg(inputs.filePath(QStringLiteral("a.jpg")), QSize(60, 40), 92));
        form.fileList().append(MakeJpeg(inputs.filePath(QStringLiteral("b.jpg")), QSize(50, 30), 92));
        form.Option22->click();
        form.Slider1->setValue(70);
        QVERIFY(WaitForPreview(form));
        QVERIFY(!form.Preview1->picture()->pixmap().isNull());
        QVERIFY(form.Preview1->facts()->text().startsWith(QStringLiteral("110 x 40 pixels, quality 70, about ")));

        form.Option2->click();
        QVERIFY(WaitForPreview(form));
        QVERIFY(form.Preview1->facts()->text().startsWith(QStringLiteral("60 x 70 pixels, quality 70, about ")));

        form.Text1->setText(inputs.filePath(QStringLiteral("gone")));
        QVERIFY(WaitForPreview(form));
        QCOMPARE(form.Preview1->picture()->text(), kFolderDoesNotExist);
        QVERIFY(form.Preview1->picture()->pixmap().isNull());
        QVERIFY(window.dialogs.errors.isEmpty() && window.dialogs.messages.isEmpty());

        // The folder made outside the window: the refusal goes within a few seconds, untouched.
        QVERIFY(QDir(inputs.path()).mkdir(QStringLiteral("gone")));
        QTRY_VERIFY_WITH_TIMEOUT(!form.Preview1->picture()->pixmap().isNull(), 10000);
        QCOMPARE(form.livePreview().picture().refusal, QString());
    }

    // Each shortcut and mnemonic does what its button does; with the folder box focused, letters
    // type into the box and only Alt+letter reaches a button.
    void keysReachTheButtons_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QString>("done"); // "open", "explain", "join", "close"
        QTest::newRow("Ctrl+O") << QKeyCombination(Qt::ControlModifier, Qt::Key_O) << "open";
        QTest::newRow("Alt+A") << QKeyCombination(Qt::AltModifier, Qt::Key_A) << "open";
        QTest::newRow("F1") << QKeyCombination(Qt::NoModifier, Qt::Key_F1) << "explain";
        QTest::newRow("Ctrl+Return") << QKeyCombination(Qt::ControlModifier, Qt::Key_Return) << "join";
        QTest::newRow("Alt+S") << QKeyCombination(Qt::AltModifier, Qt::Key_S) << "join";
        QTest::newRow("Ctrl+Q") << QKeyCombination(Qt::ControlModifier, Qt::Key_Q) << "close";
    }
    void keysReachTheButtons()
    {
        QFETCH(QKeyCombination, keys);
        QFETCH(QString, done);
        QTemporaryDir temp, output;
        WindowRig window(JoinEnvironmentIn(temp.path()));
        Form1& form = window.form;
        form.fileList().append(MakeJpeg(output.filePath(QStringLiteral("a.jpg")), QSize(60, 40)));
        form.Text1->setText(output.path() + QLatin1Char('/'));
        ShowActive(form);
        form.Text1->setFocus();
        QTRY_VERIFY(form.Text1->hasFocus());

        QTest::keyClick(form.Text1, keys.key(), keys.keyboardModifiers());

        // A mnemonic clicks its button a moment later, as a press shows. A join's box comes after
        // its picture, once the window has its outcome.
        const QString joined = output.filePath(QStringLiteral("joined.jpg"));
        if (done == QLatin1String("open"))
            QTRY_COMPARE(window.dialogs.openTitles.size(), 1);
        else if (done == QLatin1String("explain") || done == QLatin1String("join"))
            QTRY_COMPARE(window.dialogs.messages.size(), 1);
        else
            QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.Text1->text(), output.path() + QLatin1Char('/'));
        QCOMPARE(window.dialogs.openTitles.size(), done == QLatin1String("open") ? 1 : 0);
        QCOMPARE(window.dialogs.messages.size(), done == QLatin1String("explain") || done == QLatin1String("join") ? 1 : 0);
        QCOMPARE(QFile::exists(joined), done == QLatin1String("join"));
        QCOMPARE(form.isVisible(), done != QLatin1String("close"));
        QVERIFY(window.dialogs.errors.isEmpty());
    }

    // Return in the folder box and letters without Alt only edit the box.
    void folderBoxKeepsItsKeys()
    {
        QTemporaryDir temp, output;
        WindowRig window(JoinEnvironmentIn(temp.path()));
        Form1& form = window.form;
        form.fileList().append(MakeJpeg(output.filePath(QStringLiteral("a.jpg")), QSize(60, 40)));
        form.Text1->setText(output.path());
        ShowActive(form);
        form.Text1->setFocus();
        QTRY_VERIFY(form.Text1->hasFocus());
        form.Text1->end(false);
        QTest::keyClicks(form.Text1, QStringLiteral("/asmlcxudfrvzeho"));
        QTest::keyClick(form.Text1, Qt::Key_Return);
        QTest::keyClick(form.Text1, Qt::Key_Enter);
        // A mnemonic holds its button down until its delayed click: once none is down, any click
        // has happened.
        const QList<QAbstractButton*> buttons = form.findChildren<QAbstractButton*>();
        QTRY_VERIFY(std::none_of(buttons.begin(), buttons.end(), [](const QAbstractButton* button) { return button->isDown(); }));
        QCOMPARE(form.Text1->text(), output.path() + QStringLiteral("/asmlcxudfrvzeho"));
        QVERIFY(window.dialogs.messages.isEmpty() && window.dialogs.openTitles.isEmpty() && window.dialogs.errors.isEmpty());
        QVERIFY(!QFile::exists(output.filePath(QStringLiteral("joined.jpg"))));
        // Every mnemonic, of a button or of a label naming its control, is a letter of its caption
        // and no two share one.
        QStringList captions;
        for (const QAbstractButton* button : buttons)
            captions << button->text();
        for (const QLabel* label : form.findChildren<QLabel*>()) {
            if (label->buddy())
                captions << label->text();
        }
        QSet<QChar> letters;
        for (const QString& caption : std::as_const(captions)) {
            const qsizetype mark = caption.indexOf(QLatin1Char('&'));
            if (mark < 0)
                continue;
            const QChar letter = caption.at(mark + 1).toLower();
            QVERIFY2(letter.isLetter() && !letters.contains(letter), qPrintable(caption));
            letters << letter;
        }
        QVERIFY(letters.size() >= 21);
    }

    // A long path shows shortened in the middle, its file name in view, and whole as its tooltip.
    void longPathsKeepTheirNamesInView()
    {
        WindowRig window;
        Form1& form = window.form;
        const QString path = QStringLiteral("/home/user/Pictures/") + QString(20, QLatin1Char('x'))
            + QStringLiteral("/Holiday on the coast, summer 2026/IMG_20260712_181400.jpg");
        form.fileList().append(path);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QModelIndex entry = form.ListView1->model()->index(0, 0);
        QCOMPARE(entry.data(Qt::ToolTipRole).toString(), path);
        QCOMPARE(form.ListView1->textElideMode(), Qt::ElideMiddle);
        const int column = form.ListView1->columnWidth(0);
        QVERIFY(form.ListView1->fontMetrics().horizontalAdvance(path) > column);
        const QString shown = form.ListView1->fontMetrics().elidedText(path, Qt::ElideMiddle, column);
        QVERIFY2(shown.endsWith(QStringLiteral("IMG_20260712_181400.jpg")), qPrintable(shown));
    }

    // A join runs beside the window: the window's timers fire, its bar repaints with the join's
    // progress, its button offers the stop, and the list takes another file. The preview and the
    // reduced-size caption leave the processor to the join: what changed meanwhile is built and
    // measured once the join has ended.
    void windowAnswersWhileAJoinRuns()
    {
        QTemporaryDir temp, inputs, output;
        WindowRig window(JoinEnvironmentIn(temp.path(), JoinEnvironment::kDefaultToolCycleMs));
        Form1& form = window.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Text1->setText(output.path());
        // The image tool's join, whose process shows when the join is under way.
        form.LosslessBox->setChecked(false);
        const QString photo = MakePhotoJpeg(inputs.filePath(QStringLiteral("photo.jpg")), QSize(1200, 800));
        for (int i = 0; i < 20; ++i)
            form.fileList().append(photo);
        QVERIFY(WaitForPreview(form));
        QTRY_COMPARE(form.Label1->text(), QStringLiteral("40% (9600 x 320 pixels)"));

        const auto joining = [&form] { return form.busyState().isJoining(); };
        int ticks = 0;
        QStringList barTexts, buttonTexts, captions;
        QTimer tick;
        connect(&tick, &QTimer::timeout, &form, [&] {
            if (!joining())
                return;
            ++ticks;
            barTexts << form.ProgressBar1->format();
            buttonTexts << form.PushButton2->text();
            captions << form.Label1->text();
            if (form.fileList().count() == 20 && !ProcessesRunningFrom(temp.path()).isEmpty()) {
                form.fileList().append(photo);
                form.Slider2->setValue(50);
            }
        });
        tick.start(1);
        int buildsWhileJoining = 0;
        connect(&form.livePreview(), &LivePreview::built, &form, [&] { buildsWhileJoining += joining(); });
        const PaintCounter bar(*form.ProgressBar1, joining);

        QVERIFY(window.join());

        // The file added meanwhile waits in the list for the next join, and the box says so.
        QCOMPARE(window.dialogs.messages,
                 QStringList{"Done. Joined 20 pictures; 1 added during the join is in the list for the next join."});
        QCOMPARE(PictureSizeOf(output.filePath(QStringLiteral("joined.jpg"))), QSize(24000, 800));
        QVERIFY2(ticks > 1, qPrintable(QString::number(ticks)));
        QVERIFY2(bar.paints > 1, qPrintable(QString::number(bar.paints)));
        QVERIFY(barTexts.contains(QStringLiteral("Processing: joining files... ")));
        QCOMPARE(QSet<QString>(buttonTexts.begin(), buttonTexts.end()), QSet<QString>{QStringLiteral("&Stop Joining")});
        QCOMPARE(form.fileList().count(), 21);
        QCOMPARE(buildsWhileJoining, 0);
        QVERIFY(WaitForPreview(form));
        QVERIFY(form.Preview1->facts()->text().startsWith(QStringLiteral("25200 x 800 pixels")));
        const QString measuredAfter = QStringLiteral("50% (12600 x 400 pixels)");
        QTRY_COMPARE(form.Label1->text(), measuredAfter);
        QVERIFY(!captions.contains(measuredAfter));
    }

    // On a screen smaller than the window (the test screen is narrower), the window fits the screen and
    // scrolls every control into view; the controls keep their places on the canvas.
    void everyControlCanBeReached()
    {
        WindowRig window;
        Form1& form = window.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect screen = form.screen()->availableGeometry();
        QCOMPARE(form.canvas()->size(), QSize(1064, 745));
        QCOMPARE(form.Frame5->geometry(), QRect(536, 4, 520, 135));
        QCOMPARE(form.Preview1->geometry(), QRect(408, 417, 648, 320));
        QVERIFY(screen.width() < 1064);
        QVERIFY(form.width() <= screen.width() && form.height() <= screen.height());
        QCOMPARE(form.maximumSize(), form.canvas()->size());
        auto* scroll = form.findChild<QScrollArea*>();
        const QRect viewport(scroll->viewport()->mapTo(&form, QPoint(0, 0)), scroll->viewport()->size());
        for (QWidget* control : form.canvas()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            scroll->ensureWidgetVisible(control, 0, 0);
            const QRect shown(control->mapTo(&form, QPoint(0, 0)), control->size());
            QVERIFY2(viewport.contains(shown), qPrintable(control->objectName()));
        }
    }

    // Every caption shows whole, whatever the font setting: the controls grow with the font's dots
    // per inch. The window is checked again at scale 2 and with a 144-dpi font (see CMakeLists).
    void captionsShowWhole()
    {
        WindowRig window;
        Form1& form = window.form;
        form.fileList().append(QStringLiteral("/nowhere/a.jpg"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(WaitForPreview(form));
        QStringList cut;
        for (QAbstractButton* button : form.findChildren<QAbstractButton*>())
            cut << CaptionCut(*button, CaptionLines(*button), CaptionRoom(*button));
        for (const QLabel* label : form.findChildren<QLabel*>()) {
            // The preview's picture wraps its refusal over the picture's area.
            if (!label->wordWrap() && !label->text().isEmpty())
                cut << CaptionCut(*label, {QString(label->text()).remove(QLatin1Char('&'))}, label->contentsRect());
        }
        for (const QGroupBox* frame : form.findChildren<QGroupBox*>())
            cut << CaptionCut(*frame, {frame->title()}, frame->contentsRect());
        cut.removeAll(QString());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // A mnemonic moves the focus as Tab does, and the control it reaches scrolls into view
    // wherever the window was scrolled: nothing is changed out of sight.
    void mnemonicsScrollTheirControlIntoView_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QString>("control");
        QTest::newRow("Alt+G, the layout's alignment") << QKeyCombination(Qt::AltModifier, Qt::Key_G) << "LayoutAlignment";
        QTest::newRow("Alt+W, pictures per row") << QKeyCombination(Qt::AltModifier, Qt::Key_W) << "LayoutColumns";
        QTest::newRow("Alt+I, lossless") << QKeyCombination(Qt::AltModifier, Qt::Key_I) << "Lossless";
        QTest::newRow("Alt+O, folder of original") << QKeyCombination(Qt::AltModifier, Qt::Key_O) << "Option3";
        QTest::newRow("Alt+Z, full-sized") << QKeyCombination(Qt::AltModifier, Qt::Key_Z) << "Option6";
    }
    void mnemonicsScrollTheirControlIntoView()
    {
        QFETCH(QKeyCombination, keys);
        QFETCH(QString, control);
        WindowRig window;
        Form1& form = window.form;
        ShowActive(form);
        QWidget* reached = form.findChild<QWidget*>(control);
        QVERIFY(reached);
        // Scrolled as far from the control as the window goes.
        auto* scroll = form.findChild<QScrollArea*>();
        const QPoint middle = PlaceOnCanvas(form, *reached).center();
        for (QScrollBar* bar : {scroll->horizontalScrollBar(), scroll->verticalScrollBar()}) {
            const bool nearStart = bar == scroll->horizontalScrollBar() ? middle.x() < form.canvas()->width() / 2
                                                                        : middle.y() < form.canvas()->height() / 2;
            bar->setValue(nearStart ? bar->maximum() : bar->minimum());
        }
        QVERIFY2(!ShownArea(form).contains(PlaceOnCanvas(form, *reached)), "the window is large enough to show the control");

        QTest::keyClick(&form, keys.key(), keys.keyboardModifiers());

        QTRY_COMPARE(QApplication::focusWidget(), reached);
        QTRY_VERIFY(ShownArea(form).contains(PlaceOnCanvas(form, *reached)));
        if (auto* alignment = qobject_cast<QComboBox*>(reached)) {
            QTest::keyClick(alignment, Qt::Key_Down);
            QCOMPARE(form.joinOptions().layout.alignment, Alignment::Center);
        }
    }

    // Tab reads the window as a page, left column then right, and each group of options is one
    // stop, at its selected button; unavailable controls are passed over.
    void tabFollowsReadingOrder_data()
    {
        QTest::addColumn<QStringList>("selected"); // option buttons stored as selected
        QTest::addColumn<QStringList>("walked");
        const QStringList listAndItsButtons{"ListView1", "PushButton3", "PushButton5", "PushButton1",
                                            "PushButton4", "PushButton6", "PushButton7"};
        const QStringList layout{"LayoutMatching", "LayoutAlignment", "LayoutBackground",
                                 "LayoutSpacing",  "LayoutBorder",    "LayoutColumns",
                                 "LayoutCaptions", "LayoutCaptionSize", "TrimOverlap",
                                 "MaxSide",        "MaxSizeKB",         "PagesMode",    "PagesValue"};
        QTest::newRow("first start") << QStringList{}
                                     << listAndItsButtons + QStringList{"Option6", "Slider2"} + layout
                + QStringList{"Option21", "Lossless", "PushButton8", "OutputFormat", "Option1", "Option4", "Text1",
                              "PushButton9", "PushButton2"};
        QTest::newRow("the other option of each group")
            << QStringList{"Option7", "Option22", "Option2", "Option3"}
            << listAndItsButtons + QStringList{"Option7", "Slider2"} + layout
                + QStringList{"Lossless", "PushButton8", "Option22", "OutputFormat", "Slider1", "Option2", "Option3",
                              "PushButton2"};
    }
    void tabFollowsReadingOrder()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, walked);
        for (const auto& [option, partner] : {std::pair{"Option7", "Option6"}, {"Option22", "Option21"},
                                              {"Option2", "Option1"}, {"Option3", "Option4"}}) {
            if (selected.contains(QLatin1String(option))) {
                m_sandbox.plant(QLatin1String(option), QStringLiteral("True"));
                m_sandbox.plant(QLatin1String(partner), QStringLiteral("False"));
            }
        }
        WindowRig window;
        Form1& form = window.form;
        QVERIFY(window.dialogs.errors.isEmpty());
        ShowActive(form);

        const QStringList tabbed = WalkTab(form);

        QCOMPARE(tabbed, walked);
        for (qsizetype i = 1; i < tabbed.size(); ++i) {
            const QRect before = PlaceOnCanvas(form, *form.findChild<QWidget*>(tabbed[i - 1]));
            const QRect after = PlaceOnCanvas(form, *form.findChild<QWidget*>(tabbed[i]));
            QVERIFY2(ReadsBefore(form, before, after), qPrintable(tabbed[i - 1] + QStringLiteral(" before ") + tabbed[i]));
        }
        // Every control that takes the keyboard is a stop, but an option that is not selected.
        for (const QWidget* control : form.canvas()->findChildren<QWidget*>()) {
            const auto* option = qobject_cast<const QRadioButton*>(control);
            const bool takesTab = (control->focusPolicy() & Qt::TabFocus) && !control->focusProxy()
                && control->isEnabled() && control->isVisibleTo(&form);
            QCOMPARE(tabbed.contains(control->objectName()), option ? option->isChecked() : takesTab);
        }
    }

    // The arrow keys move within a group of options and select as they go; Tab and Shift+Tab
    // leave it for the controls around it.
    void arrowsMoveWithinAGroup()
    {
        WindowRig window;
        Form1& form = window.form;
        ShowActive(form);
        form.Option21->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.Option21, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), form.Option22);
        QVERIFY(form.Option22->isChecked());
        QCOMPARE(form.joinOptions().qualityMode, QualityMode::Fixed);
        QTest::keyClick(form.Option22, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.SaveAsBox);
        QTest::keyClick(form.SaveAsBox, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.Slider1);
        QTest::keyClick(form.Slider1, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(form.SaveAsBox, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(form.Option22, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form.PushButton8);
        QTest::keyClick(form.PushButton8, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form.LosslessBox);
        QTest::keyClick(form.LosslessBox, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("PagesValue"));
    }

    // A reason why the join is not lossless names files and runs past the panel's edge: the line
    // is shortened to the width the panel has once shown, and its tooltip says it whole.
    void longLosslessReasonIsReachable()
    {
        QTemporaryDir temp, inputs;
        WindowRig window(JoinEnvironmentIn(temp.path()));
        Form1& form = window.form;
        form.Text1->setText(inputs.path());
        const QString first = QStringLiteral("On the coast, the first evening after the storm.jpg");
        const QString second = QStringLiteral("On the coast, the second morning in the harbour.jpg");
        form.fileList().append(MakeJpeg(inputs.filePath(first), QSize(64, 48), 92));
        form.fileList().append(MakeJpeg(inputs.filePath(second), QSize(64, 48), 60));
        // Built before the window is shown, while the line has no width of its own yet.
        QVERIFY(WaitForPreview(form));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        const QLabel* facts = form.Preview1->facts();
        const QString reason = QStringLiteral(", not lossless: %1 and %2 were saved with different quantisation tables").arg(first, second);
        QVERIFY2(facts->toolTip().startsWith(QStringLiteral("128 x 48 pixels, quality ")), qPrintable(facts->toolTip()));
        QVERIFY2(facts->toolTip().endsWith(reason), qPrintable(facts->toolTip()));
        QVERIFY(facts->fontMetrics().horizontalAdvance(facts->toolTip()) > facts->width());
        QCOMPARE(facts->text(), facts->fontMetrics().elidedText(facts->toolTip(), Qt::ElideRight, facts->width()));
        QVERIFY2(facts->text().size() > 40, qPrintable(facts->text()));
    }

private:
    SettingsSandbox& m_sandbox;
};

int main(int argc, char* argv[])
{
    return RunSandboxedTest<TestPreviewWindow, QApplication>(argc, argv);
}

#include "test_previewwindow.moc"
