// C++
#include <algorithm>

// Qt
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// Local
#include "app/form1.h"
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

private:
    SettingsSandbox& m_sandbox;
};

int main(int argc, char* argv[])
{
    return RunSandboxedTest<TestPreviewWindow, QApplication>(argc, argv);
}

#include "test_previewwindow.moc"
