#pragma once

// C++
#include <functional>
#include <memory>

// Qt
#include <QCursor>
#include <QWidget>

// Local
#include "common/busystate.h"
#include "common/windowpointer.h"
#include "filelist/addallinfolder.h"
#include "filelist/editablelist.h"
#include "join/joinoptions.h"
#include "optioncontrols.h"
#include "skinframework.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QSlider;
class QTreeWidget;

namespace tessaline {

class Desktop;
class LayoutGroup;
class Dialogs;
class FolderScans;
class JoinJob;
class ListViewEvents;
class LivePreview;
class ListViewFileList;
class PreviewPanel;
class ReducedSizeCaption;
class SharingGroup;
struct JoinOutcome;
struct JoinRequest;
struct ProgramCore;
class ProgressDisplay;
class RandomSource;
class GuardedSteps;

// The program's only working window: the file list and its buttons, the four option groups, "Start
// Joining" and the progress bar. A join takes the options as the controls show them when it
// starts, and every change is stored within a moment. While a join runs, "Start Joining" stops it.
//
// The window-wide pointer shows the busy state: the hourglass while a join or a scan runs.
class Form1 : public QWidget, public WindowPointer
{
    Q_OBJECT

public:
    // The window shows core, whose program folder holds the optional skin and hand pointer files.
    // random draws start-up's home-page chance.
    Form1(ProgramCore& core, Dialogs& dialogs, Desktop& desktop, RandomSource& random, QWidget* parent = nullptr);
    ~Form1() override;

    // The controls, each also known by its objectName, which for an option is the key of its
    // stored setting.
    QTreeWidget* ListView1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QPushButton* PushButton6 = nullptr;
    QPushButton* PushButton7 = nullptr;
    QPushButton* PushButton8 = nullptr;
    QPushButton* PushButton9 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QGroupBox* Frame6 = nullptr;
    QGroupBox* Frame7 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QRadioButton* Option4 = nullptr;
    QRadioButton* Option6 = nullptr;
    QRadioButton* Option7 = nullptr;
    QRadioButton* Option21 = nullptr;
    QRadioButton* Option22 = nullptr;
    QCheckBox* LosslessBox = nullptr;
    // "Save as": the format of the joined file, beside the quality it is written at.
    QComboBox* SaveAsBox = nullptr;
    QSlider* Slider1 = nullptr;
    QSlider* Slider2 = nullptr;
    // The reduced size's percentage, as Frame4's caption shows the quality.
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    // The joined picture as it would be written, in the band below the controls.
    PreviewPanel* Preview1 = nullptr;
    SkinFramework SkinFramework1;

    EditableList& fileList();
    ProgressDisplay& progress();
    // What long work runs; whoever starts some holds it here.
    BusyState& busyState();

    // Start-up, run once before the window is shown: skin, hand pointer, the home-page chance, the
    // sample list on a first start, caption and icon, the list column, the option controls from
    // the settings store in the order of the settings table, the quality caption and both
    // interlocks. Every step is guarded: a stored value that cannot be used shows the error box
    // with its step and leaves its control as it was.
    void Form_Load();
    // Closing the window ends the program at once, also in the middle of a join or a folder scan,
    // which are stopped first: nothing of an unfinished join is left.
    void Form_Unload();
    // Makes the cursor file the hand shown over push buttons. Throws StepFailure when the file
    // cannot be read as a cursor; the hand then stays the ordinary arrow.
    void loadHandPointer(const QString& cursorFile);

    // Adds the files and folders the program was opened with to the list as a drop of them would,
    // a folder's files as its scan finds them; false when a folder scan running already turned them away.
    bool addOpenedWith(const QStringList& paths);
    // The folder scans that fill the list.
    FolderScans& folderScans();
    // Shows the window in front of the others, restored when it was minimised.
    void bringToFront();

    // The join options as the controls show them now.
    JoinOptions joinOptions() const;
    LivePreview& livePreview() { return *m_preview; }
    // The controls, at their places; the window shows them whole or, on a smaller screen, scrolls.
    QWidget* canvas() const { return m_canvas; }

    // WindowPointer: the window's cursor.
    PointerShape shape() const override;
    void setShape(PointerShape shape) override;

    // Event handlers, named after their control and event.
    void Option21_Click();
    void Option22_Click();
    void Option4_Click();
    void Option3_Click();
    void Slider1_Change();
    void Text1_GotFocus();
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void PushButton6_Click();
    void PushButton7_Click();
    void PushButton8_Click();
    void PushButton9_Click();
    // The pointer convention: arrow over the background, the frames and the two quality buttons
    // (the list handles its own), hand over the push buttons; the hourglass stays while busy.
    void Form_MouseMove();
    void Frame_MouseMove();
    void PushButton_MouseMove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Coming back to the window plans the join again: folders and files may have changed meanwhile.
    void changeEvent(QEvent* event) override;

private:
    void createControls();
    void connectHandlers();
    void createPreview();
    void connectShortcuts();
    // Moves every control into the canvas, which a scroll area shows.
    void holdControlsInScrollArea();
    void setOutputFolderInterlock();
    void showQualityCaption();
    // The list and the options as the window shows them now.
    JoinRequest currentRequest() const;
    // Each option control with the key of the stored setting it shows.
    QList<OptionBinding> optionBindings() const;
    void restoreSettings(GuardedSteps& steps);
    void showBusy();
    void showJoinOutcome(const JoinOutcome& outcome);
    // A join refused with a way out (a longest side that fits its size limit, pages for a picture
    // too long for JPEG): asks the question after the refusal, and on yes makes the change in the
    // options and joins again.
    void offerToJoinAgain(GuardedSteps& steps, const JoinOutcome& outcome, const QString& question,
                          const std::function<void()>& change);
    // Stores a remembered folder or extension the moment an operation chooses it.
    RememberText rememberText();

    ProgramCore& m_core;
    Dialogs& m_dialogs;
    Desktop& m_desktop;
    RandomSource& m_random;
    OptionControls* m_options = nullptr;
    std::unique_ptr<ListViewFileList> m_files;
    std::unique_ptr<FolderScans> m_scans;
    // The window is closing: a join stopped by it is not reported.
    bool m_closing = false;
    std::unique_ptr<ListViewEvents> m_listEvents;
    PointerShape m_pointer = PointerShape::Default;
    QCursor m_hand{Qt::ArrowCursor};
    ReducedSizeCaption* m_reducedCaption = nullptr;
    LayoutGroup* m_layout = nullptr;
    SharingGroup* m_sharing = nullptr;
    LivePreview* m_preview = nullptr;
    QWidget* m_canvas = nullptr;
};

} // namespace tessaline
