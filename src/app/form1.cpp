/*
 * Builds the main window from controls placed by twips geometry that is scaled to the screen's
 * dots per inch. It wires them to handlers that pass the work to the file list, the folder scans,
 * the option bindings, the join job and the live preview, all reached through the shared
 * ProgramCore. The constructor makes the controls first and only then the helpers that hold
 * references to them; after that it connects handlers, builds the preview and shortcuts, and moves
 * everything into a scroll area. Form_Load runs numbered guarded steps, ending with the settings
 * restore and the interlocks that depend on the restored choices. Busy changes drive the pointer,
 * the start/stop caption and holding the preview; closing asks the busy state to stop and saves
 * the settings.
 */
#include "form1.h"

// Qt
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeWidget>

// Local
#include "common/apptitle.h"
#include "common/dialogs.h"
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "cursorfile.h"
#include "filelist/addallinfolder.h"
#include "filelist/addchosenfiles.h"
#include "filelist/chooseoutputfolder.h"
#include "filelist/filedrop.h"
#include "filelist/folderscans.h"
#include "filelist/listediting.h"
#include "join/joinjob.h"
#include "join/joinplan.h"
#include "layoutgroup.h"
#include "listviewevents.h"
#include "listviewfilelist.h"
#include "optioncontrols.h"
#include "picturebutton.h"
#include "preview/livepreview.h"
#include "previewpanel.h"
#include "progressbardisplay.h"
#include "reducedsizecaption.h"
#include "screenfit.h"
#include "sharinggroup.h"
#include "program/homepage.h"
#include "program/programcore.h"
#include "program/settingsstore.h"

namespace tessaline {

namespace {
// Twips are a twentieth of a point, so an inch holds 1440 of them.
constexpr int kTwipsPerInch = 1440;
// This is the width of the list's only column, set in Form_Load: at 96 dots per inch it is 6500 *
// 96 / 1440 ≈ 433 pixels.
constexpr int kListColumnWidth = 6500;
// The controls' own area and, below it, the band of the layout and sharing groups and the preview.
constexpr int kFormWidth = 15960;
// The layout group and the top of the sharing group use this height, and it is part of the
// preview's height.
constexpr int kLayoutHeight = 3480;
constexpr int kSharingHeight = 1320;
// The band starting at 6255 ends at 6255 + 3480 + 1320 = 11055, and 120 more leave a bottom
// margin, giving 11175 twips for the canvas.
constexpr int kFormHeight = 6255 + kLayoutHeight + 120 + kSharingHeight;
// Where the error box says a failure of one of the window's handlers happened.
QString Location(const char* handler)
{
    return OperationLocation(QStringLiteral("Form1"), QLatin1String(handler));
}

// A twip is a length on the screen, not a pixel: with a larger font setting (more dots per inch)
// the controls grow as their captions do, and none is cut.
int Pixels(int twips, const QWidget& shownOn)
{
    // Widths use the vertical dpi as well. At 96 dpi 120 twips become 8 pixels; at 144 dpi they
    // become 12.
    return qRound(double(twips) * shownOn.logicalDpiY() / kTwipsPerInch);
}

// Places a control by its twips geometry, relative to its container, and names it.
template <typename Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height)
{
    control->setObjectName(QLatin1String(name));
    // Coordinates are relative to the parent, and every length is scaled through the control's own
    // logicalDpiY.
    control->setGeometry(Pixels(left, *control), Pixels(top, *control), Pixels(width, *control), Pixels(height, *control));
    // Each control answers the mouse on its own: a move over an option button must not reach
    // the frame around it and change the pointer there.
    control->setAttribute(Qt::WA_NoMousePropagation);
    return control;
}

QFont ArialBold(qreal pointSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSizeF(pointSize);
    return font;
}

QSlider* NewSlider(QWidget* container, int value)
{
    auto* slider = new QSlider(Qt::Horizontal, container);
    // The range 0..100 matches the percentages shown, and the page step of 10 moves from one tick
    // to the next.
    slider->setRange(0, 100);
    slider->setValue(value);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(10);
    return slider;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    // Each size is registered separately, so QIcon can pick the file nearest to the size each
    // place asks for.
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/tessaline-%1.png").arg(side), QSize(side, side));
    return icon;
}

// A caption as it reads, without the '&' that marks its mnemonic.
QString WithoutMnemonic(QString caption)
{
    // For example, "S&mart-Detect" becomes "Smart-Detect". A literal '&' is removed as well.
    return caption.remove(QLatin1Char('&'));
}

QString QualityModeExplanation(const QString& smartCaption, const QString& fixedCaption)
{
    // "Fixed Quality:" loses its colon so the name reads well inside a sentence.
    QString fixedName = fixedCaption;
    fixedName.remove(QLatin1Char(':'));
    return smartCaption
        + QStringLiteral(" will automatically detect the image quality of each input JPG file and use this "
                         "information to create a similar quality output JPG file.")
        + QStringLiteral("\r\n\r\n") + fixedName
        + QStringLiteral(" will use the same image quality for every output JPG file.")
        // The slider goes down to 0, which JPEG has no quality for.
        + QStringLiteral(" At 0% the output gets quality 1, the lowest a JPG file can have.");
}
}

Form1::Form1(ProgramCore& core, Dialogs& dialogs, Desktop& desktop, RandomSource& random, QWidget* parent)
    : QWidget(parent)
    , m_core(core)
    , m_dialogs(dialogs)
    , m_desktop(desktop)
    , m_random(random)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(ArialBold(9));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    setMouseTracking(true);

    // The controls must exist before the helpers below are made: ListView1 is wrapped by the file
    // list and the list events, and optionBindings reads every bound control as well as m_layout
    // and m_sharing.
    createControls();
    m_files = std::make_unique<ListViewFileList>(*ListView1);
    m_scans = std::make_unique<FolderScans>(*m_files, m_dialogs, m_core.busy, m_core.progress);
    m_options = new OptionControls(*this, m_core.settings, optionBindings());
    m_listEvents = std::make_unique<ListViewEvents>(*ListView1, *m_files, *this, m_core.busy, *m_scans,
                                                    m_core.programFolder + NativeSeparator() + QStringLiteral("drag.ico"));
    // connectHandlers calls m_options and connects m_layout, so it must follow their creation.
    // createPreview comes after it and listens to m_options' changed signal.
    connectHandlers();
    createPreview();
    connectShortcuts();
    // This sets m_canvas, whose size FitToScreen then uses. Centring comes last so that it uses
    // the final window size.
    holdControlsInScrollArea();
    FitToScreen(*this, m_canvas->size());
    CentreOnScreen(*this);
}

Form1::~Form1()
{
    // A scan still running ends before the list it fills, while the window that shows its busy
    // state is whole.
    m_scans.reset();
}

void Form1::createControls()
{
    ListView1 = Place(new QTreeWidget(this), "ListView1", 120, 120, 6840, 3495);
    // Hides the tree's expand indicators so the widget reads as a plain list.
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Entries are reordered by our own swapping on the mouse events, never by Qt's drag-move.
    ListView1->setDragEnabled(false);
    ListView1->setDragDropMode(QAbstractItemView::NoDragDrop);
    // The file name at the end of a long path stays in view; the entry's tooltip has it whole.
    ListView1->setTextElideMode(Qt::ElideMiddle);
    ListView1->setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. "
                                         "Move | line to right and out of window to reveal full names."));

    PushButton3 = Place(new PictureButton(PictureButton::Arrow::Up, QStringLiteral("Move &Up"), this), "PushButton3",
                        7080, 120, 840, 1695);
    PushButton5 = Place(new PictureButton(PictureButton::Arrow::Down, QStringLiteral("Move &Down"), this),
                        "PushButton5", 7080, 1905, 840, 1695);
    PushButton1 = Place(new QPushButton(QStringLiteral("&Add JPG File(s)"), this), "PushButton1", 120, 3705, 3840, 405);
    PushButton4 = Place(new QPushButton(QStringLiteral("Add A&ll JPG File(s) In Folder"), this), "PushButton4", 4080,
                        3705, 3840, 405);
    PushButton6 = Place(new QPushButton(QStringLiteral("&Clear List"), this), "PushButton6", 120, 4215, 3840, 405);
    PushButton7 = Place(new QPushButton(QStringLiteral("Load Sample/E&xample Files"), this), "PushButton7", 4080, 4215,
                        3840, 405);

    Frame1 = Place(new QGroupBox(QStringLiteral("Join Images As.."), this), "Frame1", 120, 4680, 7800, 1455);
    Option6 = Place(new QRadioButton(QStringLiteral("Full-si&zed"), Frame1), "Option6", 240, 300, 1335, 255);
    Option7 = Place(new QRadioButton(QStringLiteral("Reduc&ed-size:"), Frame1), "Option7", 240, 650, 1935, 255);
    Slider2 = Place(NewSlider(Frame1, 40), "Slider2", 360, 900, 7095, 495);
    // Label1 starts empty. ReducedSizeCaption, made in createPreview, drives it from Slider2 and
    // the preview, and Form_Load's step 154 shows it.
    Label1 = Place(new QLabel(Frame1), "Label1", 2280, 650, 5000, 255);
    // These checked states are the defaults until Form_Load restores the settings.
    Option6->setChecked(true);

    Frame5 = Place(new QGroupBox(QStringLiteral("Output JPG Quality Option"), this), "Frame5", 8040, 60, 7800, 2030);
    Option21 = Place(new QRadioButton(QStringLiteral("S&mart-Detect"), Frame5), "Option21", 240, 300, 1515, 255);
    Option22 = Place(new QRadioButton(QStringLiteral("&Fixed Quality:"), Frame5), "Option22", 240, 650, 1455, 255);
    Frame4 = Place(new QGroupBox(QStringLiteral("0%"), Frame5), "Frame4", 480, 940, 6840, 885);
    // The value 85 is set before valueChanged is connected, so Frame4 keeps its "0%" title until
    // step 154 or the first change.
    Slider1 = Place(NewSlider(Frame4, 85), "Slider1", 120, 240, 6600, 540);
    PushButton8 = Place(new QPushButton(QStringLiteral("?"), Frame5), "PushButton8", 6720, 270, 600, 405);
    Option21->setChecked(true);
    // Beside Smart-Detect, whose tables a lossless join keeps.
    LosslessBox = Place(new QCheckBox(QStringLiteral("Lossless when poss&ible"), Frame5), "Lossless", 2040, 300, 3600, 255);
    LosslessBox->setChecked(true);
    LosslessBox->setToolTip(QStringLiteral("Photos whose compressed blocks line up are joined by copying the blocks: "
                                           "not one pixel changes, and it is much faster."));

    Frame2 = Place(new QGroupBox(QStringLiteral("Picture Formation"), this), "Frame2", 8040, 2150, 7800, 1030);
    Option1 = Place(new QRadioButton(QStringLiteral("Left and &right (horizontal)"), Frame2), "Option1", 240, 300, 3495,
                    255);
    Option2 = Place(new QRadioButton(QStringLiteral("Up and down (&vertical)"), Frame2), "Option2", 240, 650, 2295, 255);
    Option1->setChecked(true);

    Frame6 = Place(new QGroupBox(QStringLiteral("Save Option"), this), "Frame6", 8040, 3260, 7800, 1815);
    Option4 = Place(new QRadioButton(QStringLiteral("Save results to t&his folder:"), Frame6), "Option4", 240, 300,
                    3615, 255);
    // The folder text and its browse button sit in Frame7, which is enabled only while Option4 is
    // chosen.
    Frame7 = Place(new QGroupBox(Frame6), "Frame7", 480, 510, 6840, 810);
    Text1 = Place(new QLineEdit(Frame7), "Text1", 240, 300, 5670, 345);
    PushButton9 = Place(new QPushButton(QStringLiteral("..."), Frame7), "PushButton9", 6000, 300, 600, 345);
    Option3 = Place(new QRadioButton(QStringLiteral("Save results in folder of &original file"), Frame6), "Option3",
                    240, 1410, 3615, 255);
    Option4->setChecked(true);

    PushButton2 = Place(new QPushButton(QStringLiteral("&Start Joining"), this), "PushButton2", 8040, 5205, 7800, 405);
    // The sharing group starts 60 twips below the layout group and is 60 shorter. Both groups
    // therefore end at 6255 + 3480 + 1320 = 11055, level with the bottom of the preview.
    m_layout = Place(new LayoutGroup(m_dialogs, this), "LayoutGroup", 120, 6255, 5880, kLayoutHeight);
    m_sharing = Place(new SharingGroup(this), "SharingGroup", 120, 6255 + kLayoutHeight + 60, 5880, kSharingHeight - 60);
    ProgressBar1 = Place(new QProgressBar(this), "ProgressBar1", 8040, 5730, 7800, 405);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    // The format has no %p, so the bar shows these words rather than a percentage.
    ProgressBar1->setFormat(QStringLiteral("Progress Bar"));

    // findChildren searches all descendants, so the buttons inside frames and groups get this font
    // too. It runs after every control has been made.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setFont(ArialBold(11.25));
    // The indicator of Qt's option buttons is wider than the one the twips sizes were made for;
    // widen a button whose caption would be cut off ("Fixed Quality:" loses its colon).
    for (QRadioButton* option : findChildren<QRadioButton*>()) {
        // Buttons only ever grow: a button with a 1455-twip width whose hint is wider takes the
        // hint's width and keeps its height.
        if (option->sizeHint().width() > option->width())
            option->resize(option->sizeHint().width(), option->height());
    }

    // Tab reads the window as a page: the left column top to bottom (the list and its buttons, the
    // size, the layout, sharing), then the right one, each row left to right, "Start Joining" last. Frames,
    // the progress bar and the preview take no focus.
    QList<QWidget*> tabOrder{ListView1, PushButton3, PushButton5, PushButton1, PushButton4, PushButton6,
                             PushButton7, Option6, Option7, Slider2};
    // The layout and sharing groups' controls follow in their binding order.
    for (const OptionBinding& binding : m_layout->bindings() + m_sharing->bindings())
        tabOrder << WidgetOf(binding.control);
    tabOrder << QList<QWidget*>{Option21, LosslessBox, PushButton8, Option22, Slider1, Option1, Option2,
                                Option4, Text1, PushButton9, Option3, PushButton2};
    // Each consecutive pair is linked, which chains the whole list from ListView1 to PushButton2.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void Form1::connectHandlers()
{
    // toggled fires both for the button turned off and for the one turned on. Only the newly
    // selected one runs its handler, so one click runs one handler.
    const auto onSelected = [this](QRadioButton* option, void (Form1::*handler)()) {
        connect(option, &QRadioButton::toggled, this, [this, handler](bool selected) {
            if (selected)
                (this->*handler)();
        });
    };
    onSelected(Option21, &Form1::Option21_Click);
    onSelected(Option22, &Form1::Option22_Click);
    onSelected(Option4, &Form1::Option4_Click);
    onSelected(Option3, &Form1::Option3_Click);
    connect(Slider1, &QSlider::valueChanged, this, &Form1::Slider1_Change);
    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(PushButton6, &QPushButton::clicked, this, &Form1::PushButton6_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);
    connect(PushButton8, &QPushButton::clicked, this, &Form1::PushButton8_Click);
    connect(PushButton9, &QPushButton::clicked, this, &Form1::PushButton9_Click);
    m_options->storeChanges();
    // Choosing the vertical formation stacks the layout group.
    connect(Option2, &QRadioButton::toggled, m_layout, &LayoutGroup::setStacked);
    connect(&m_core.busy, &BusyState::changed, this, &Form1::showBusy);
    // Nothing the window does for itself competes with a running join for the processor: the
    // preview, and the reduced-size caption that follows its plan, wait for the join's end.
    connect(&m_core.busy, &BusyState::changed, this, [this] { m_preview->setHeld(m_core.busy.isJoining()); });
    connect(&m_core.join, &JoinJob::finished, this, &Form1::showJoinOutcome);
    connect(&m_core.progress, &ProgressState::changed, this, [this] { ShowProgress(*ProgressBar1, m_core.progress); });
    // Escape stops a running join as "Stop Joining" does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        // With no join running, Escape does nothing.
        if (m_core.join.inProgress())
            m_core.join.stop();
    });

    Text1->installEventFilter(this);
    // Mouse tracking makes moves arrive without a pressed button. Option21 and Option22 are not
    // push buttons, so eventFilter gives them the default pointer, as it does the frames.
    const QList<QWidget*> hovered{Frame1,      Frame2,      Frame4,      Frame5,      Frame6,      Frame7,
                                  Option21,    Option22,    PushButton1, PushButton2,
                                  PushButton3, PushButton4, PushButton5, PushButton6, PushButton7, PushButton8,
                                  PushButton9};
    for (QWidget* control : hovered) {
        control->setMouseTracking(true);
        control->installEventFilter(this);
    }
}

void Form1::createPreview()
{
    // The preview gets a callback rather than a request, so every request it takes reflects the
    // list and options at that moment.
    m_preview = new LivePreview(m_core.join.environment(), [this] { return currentRequest(); }, this);
    Preview1 = Place(new PreviewPanel(*m_preview, this), "Preview1", 6120, 6255, 9720, kLayoutHeight + kSharingHeight);
    const auto refresh = [this] { m_preview->refresh(); };
    // Any insertion, removal, move, edit or reset of the list's entries refreshes the preview.
    const QAbstractItemModel* entries = ListView1->model();
    connect(entries, &QAbstractItemModel::rowsInserted, m_preview, refresh);
    connect(entries, &QAbstractItemModel::rowsRemoved, m_preview, refresh);
    connect(entries, &QAbstractItemModel::rowsMoved, m_preview, refresh);
    connect(entries, &QAbstractItemModel::dataChanged, m_preview, refresh);
    connect(entries, &QAbstractItemModel::modelReset, m_preview, refresh);
    connect(m_options, &OptionControls::changed, m_preview, refresh);
    // The caption needs m_preview, so it is made after it.
    m_reducedCaption = new ReducedSizeCaption(*Label1, *Slider2, *m_preview, this);
}

void Form1::connectShortcuts()
{
    const auto onKeys = [this](const QKeySequence& keys, auto handler) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, handler);
    };
    // Each does what its button does, and only what the button would do now.
    onKeys(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { PushButton1->click(); });
    for (const int enter : {Qt::Key_Return, Qt::Key_Enter}) {
        // Clicking PushButton2 during a join would stop it. This guard keeps Ctrl+Enter to
        // starting only.
        onKeys(QKeySequence(Qt::CTRL | enter), [this] {
            if (!m_core.join.inProgress())
                PushButton2->click();
        });
    }
    onKeys(QKeySequence(Qt::Key_F1), [this] { PushButton8->click(); });
    // Closing goes through closeEvent and therefore through Form_Unload.
    onKeys(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
}

void Form1::holdControlsInScrollArea()
{
    // At 96 dpi the canvas is 15960 * 96 / 1440 = 1064 by 11175 * 96 / 1440 = 745 pixels.
    m_canvas = HoldInScrollArea(*this, QSize(Pixels(kFormWidth, *this), Pixels(kFormHeight, *this)));
    m_canvas->setObjectName(QStringLiteral("Canvas"));
    m_canvas->setMouseTracking(true);
    // Moves over the canvas reach eventFilter, which is not a push button there, and set the
    // default pointer.
    m_canvas->installEventFilter(this);
}

EditableList& Form1::fileList()
{
    return *m_files;
}

ProgressDisplay& Form1::progress()
{
    return m_core.progress;
}

BusyState& Form1::busyState()
{
    return m_core.busy;
}

void Form1::Form_Load()
{
    // Every step below carries a number that goes with Location("Form_Load") to identify the step
    // that failed.
    GuardedSteps steps(m_dialogs, Location("Form_Load"));
    steps.run(100, [&] { ApplySkin(*this, SkinFramework1, SkinFileIn(m_core.programFolder)); });
    const QString cursorFile = m_core.programFolder + NativeSeparator() + QStringLiteral("HAND-M.CUR");
    // The hand pointer is loaded only when the file exists. An unreadable file throws from
    // loadHandPointer.
    if (steps.test(102, [&] { return FileExists(cursorFile); }))
        steps.run(104, [&] { loadHandPointer(cursorFile); });
    steps.run(106, [&] { OpenHomePageByChance(m_random, m_desktop, HomePageAddress(m_core.programFolder)); });
    // With an empty or missing samples folder nothing is stored, so the list is tried twice at
    // every start.
    if (steps.test(108, [&] { return m_core.samples.listIsMissing(); }))
        steps.run(108, [&] { m_core.samples.BuildSampleList(); });
    // This repeats the check at 108, so a list built there skips this step.
    if (steps.test(128, [&] { return m_core.samples.listIsMissing(); }))
        steps.run(128, [&] { m_core.samples.BuildSampleList(); });
    // The message boxes take their short title from ShortTitle() themselves.
    steps.run(130, [&] {
        setWindowTitle(QLatin1String(kProductName));
        setWindowIcon(ApplicationIcon());
    });
    steps.run(132, [&] { ListView1->setHeaderLabels({QStringLiteral("JPG File(s)")}); });
    // The column width is scaled by the list's own dpi, like the placed controls.
    steps.run(134, [&] { ListView1->setColumnWidth(0, Pixels(kListColumnWidth, *ListView1)); });
    restoreSettings(steps);
    // The refresh runs after the restore so the preview shows the restored options.
    m_preview->refresh();
    // Step 174 makes the pixel the window's unit; Qt's geometry is in pixels from the start.
}

QList<OptionBinding> Form1::optionBindings() const
{
    // Each key is paired with the control that holds its value. The layout and sharing groups add
    // their own pairs.
    return QList<OptionBinding>{{SettingKey::Option1, Option1},   {SettingKey::Option2, Option2},
                                {SettingKey::Option6, Option6},   {SettingKey::Option7, Option7},
                                {SettingKey::Slider2, Slider2},   {SettingKey::Text1, Text1},
                                {SettingKey::Option21, Option21}, {SettingKey::Option22, Option22},
                                {SettingKey::Slider1, Slider1},   {SettingKey::Option4, Option4},
                                {SettingKey::Option3, Option3},   {SettingKey::Lossless, LosslessBox}}
        + m_layout->bindings() + m_sharing->bindings();
}

void Form1::restoreSettings(GuardedSteps& steps)
{
    // The caption and interlocks are set by their own steps below.
    m_options->restore(steps, 136, 152);
    // This runs after the first restore range, so Slider1 and Slider2 already hold their restored
    // values.
    steps.run(154, [&] {
        showQualityCaption();
        m_reducedCaption->show();
    });
    // If neither quality option is checked, Frame4 keeps its current enabled state; unlike Frame7
    // below, there is no else step.
    if (steps.test(156, [&] { return Option21->isChecked(); }))
        steps.run(158, [&] { Frame4->setEnabled(false); });
    else if (steps.test(160, [&] { return Option22->isChecked(); }))
        steps.run(162, [&] { Frame4->setEnabled(true); });
    // The restore ranges leave the numbers of the interlock steps free between them, so every step
    // keeps its own number.
    m_options->restore(steps, 164, 166);
    if (steps.test(168, [&] { return Option4->isChecked(); }))
        steps.run(170, [&] { Frame7->setEnabled(true); });
    else
        steps.run(172, [&] { Frame7->setEnabled(false); });
    m_options->restore(steps, 176, 186);
    // This matches the layout group to the restored formation.
    steps.run(188, [&] { m_layout->setStacked(Option2->isChecked()); });
    m_options->restore(steps, 190, 202);
}

void Form1::loadHandPointer(const QString& cursorFile)
{
    const std::optional<QCursor> hand = LoadCursorFile(cursorFile);
    if (!hand)
        throw StepFailure(QStringLiteral("Invalid picture: %1 is not a cursor file.").arg(cursorFile));
    // m_hand changes only after a successful load; a throw leaves the earlier pointer in place.
    m_hand = *hand;
    // If the pointer is already meant to be the hand, the new picture is shown at once.
    if (m_pointer == PointerShape::Hand)
        setCursor(m_hand);
}

bool Form1::addOpenedWith(const QStringList& paths)
{
    return AddOpenedWithPaths(paths, *m_scans);
}

FolderScans& Form1::folderScans()
{
    return *m_scans;
}

void Form1::bringToFront()
{
    // Clears only the minimized bit, so a maximized window stays maximized, then asks for it to be
    // active.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

JoinOptions Form1::joinOptions() const
{
    return m_options->joinOptions();
}

void Form1::showBusy()
{
    setShape(m_core.busy.isBusy() ? PointerShape::Busy : PointerShape::Default);
    // The caption follows what PushButton2_Click will do: stop during a join, start otherwise.
    PushButton2->setText(m_core.busy.isJoining() ? QStringLiteral("&Stop Joining") : QStringLiteral("&Start Joining"));
}

PointerShape Form1::shape() const
{
    return m_pointer;
}

void Form1::setShape(PointerShape shape)
{
    m_pointer = shape;
    switch (shape) {
    case PointerShape::Default:
        setCursor(Qt::ArrowCursor);
        break;
    case PointerShape::Hand:
        setCursor(m_hand);
        break;
    case PointerShape::Busy:
        setCursor(Qt::WaitCursor);
        break;
    }
}

void Form1::Option21_Click()
{
    Frame4->setEnabled(false);
}

void Form1::Option22_Click()
{
    Frame4->setEnabled(true);
}

void Form1::Option4_Click()
{
    setOutputFolderInterlock();
}

void Form1::Option3_Click()
{
    setOutputFolderInterlock();
}

void Form1::setOutputFolderInterlock()
{
    Frame7->setEnabled(Option4->isChecked());
}

void Form1::showQualityCaption()
{
    // For example, a value of 85 gives the title "85%".
    Frame4->setTitle(QString::number(Slider1->value()) + QLatin1Char('%'));
}

JoinRequest Form1::currentRequest() const
{
    JoinRequest request;
    // Positions in m_files count from 1 to count inclusive.
    for (int position = 1; position <= m_files->count(); ++position)
        request.files << m_files->text(position);
    request.options = joinOptions();
    return request;
}

void Form1::Slider1_Change()
{
    showQualityCaption();
}

void Form1::Text1_GotFocus()
{
    // The whole folder text is selected on focus, so typing replaces it.
    Text1->setSelection(0, int(Text1->text().size()));
}

void Form1::PushButton1_Click()
{
    AddChosenFiles(m_dialogs, *m_files, m_core.progress, Location("PushButton1_Click"),
                   m_core.settings.readText(SettingFor(SettingKey::LastFolder)), rememberText());
}

void Form1::PushButton2_Click()
{
    // The same button starts and stops a join.
    if (m_core.join.inProgress()) {
        m_core.join.stop();
        return;
    }
    m_core.join.start(currentRequest(), Location("PushButton2_Click"));
}

void Form1::showJoinOutcome(const JoinOutcome& outcome)
{
    // A join stopped by closing the window is not reported.
    if (m_closing)
        return;
    // The outcome is reported under the same location the join was started from.
    GuardedSteps steps(m_dialogs, Location("PushButton2_Click"));
    // When a fitting side is known, the user is offered a smaller picture instead of the usual
    // report.
    if (outcome.fittingSide) {
        offerSmallerPicture(steps, outcome);
        return;
    }
    JoinOutcome told = outcome;
    // The message is built from the list as it is now, not as it was when the join started.
    told.message = MessageForList(outcome, currentRequest().files);
    ShowJoinOutcome(steps, m_dialogs, m_desktop, told);
}

void Form1::offerSmallerPicture(GuardedSteps& steps, const JoinOutcome& outcome)
{
    for (const QString& box : outcome.errorBoxes)
        m_dialogs.showError(box);
    // The step number comes from the outcome. For example, a fittingSide of 4000 asks to set the
    // longest side to 4000 px.
    steps.run(outcome.reportStep, [&] {
        const QString question = QStringLiteral("\r\n\r\nSet \"Longest side at most\" to %1 px and join again?").arg(*outcome.fittingSide);
        if (!m_dialogs.askYesNo(outcome.message + question))
            return;
        // The new longest side is set first, so PushButton2_Click builds its request with it.
        m_sharing->setMaxSide(*outcome.fittingSide);
        PushButton2_Click();
    });
}

void Form1::PushButton3_Click()
{
    MoveUp(*m_files, m_core.busy, m_dialogs, Location("PushButton3_Click"));
}

void Form1::PushButton4_Click()
{
    // The extension and last-folder settings are read fresh on every click.
    AddAllInFolder({m_dialogs, *m_scans, m_core.progress, Location("PushButton4_Click")}, m_core.settings.readText(SettingFor(SettingKey::Extension)),
                   m_core.settings.readText(SettingFor(SettingKey::LastFolder)), rememberText());
}

RememberText Form1::rememberText()
{
    // The callback writes through the settings store and captures this window.
    return [this](SettingKey key, const QString& text) { m_core.settings.writeText(SettingFor(key), text); };
}

void Form1::PushButton5_Click()
{
    MoveDown(*m_files, m_core.busy, m_dialogs, Location("PushButton5_Click"));
}

void Form1::PushButton6_Click()
{
    ClearList(*m_files, m_core.busy, m_core.progress, m_dialogs, Location("PushButton6_Click"));
}

// Works while busy too: it only appends, and the join reads the list before it runs the tool.
void Form1::PushButton7_Click()
{
    GuardedSteps steps(m_dialogs, Location("PushButton7_Click"));
    steps.run(100, [&] { m_core.samples.LoadSampleFiles(*m_files, m_core.progress); });
}

void Form1::PushButton8_Click()
{
    GuardedSteps steps(m_dialogs, Location("PushButton8_Click"));
    steps.run(100, [&] { m_dialogs.showMessage(QualityModeExplanation(WithoutMnemonic(Option21->text()), WithoutMnemonic(Option22->text()))); });
}

void Form1::PushButton9_Click()
{
    // The chosen folder is written into Text1 through the last callback.
    ChooseOutputFolder(m_dialogs, Location("PushButton9_Click"), Text1->text(),
                       m_core.settings.readText(SettingFor(SettingKey::LastFolderDot)), rememberText(),
                       [this](const QString& folder) { Text1->setText(folder); });
}

void Form1::Form_MouseMove()
{
    hoverWith(PointerShape::Default, m_core.busy);
}

void Form1::Frame_MouseMove()
{
    hoverWith(PointerShape::Default, m_core.busy);
}

// Push buttons ask for the hand; frames, the canvas and the form ask for the default arrow.
void Form1::PushButton_MouseMove()
{
    hoverWith(PointerShape::Hand, m_core.busy);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // Events for Text1 never reach the hover branch, so moving over it leaves the pointer as it
    // was.
    if (watched == Text1) {
        if (event->type() == QEvent::FocusIn)
            Text1_GotFocus();
    } else if (event->type() == QEvent::MouseMove) {
        // Any QPushButton, or a class derived from it, counts as a button here; everything else
        // gets the frame's pointer.
        if (qobject_cast<QPushButton*>(watched))
            PushButton_MouseMove();
        else
            Frame_MouseMove();
    }
    // The filter never consumes an event, so every control still handles its own.
    return QWidget::eventFilter(watched, event);
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    Form_MouseMove();
    QWidget::mouseMoveEvent(event);
}

void Form1::changeEvent(QEvent* event)
{
    // The null check matters because changeEvent can arrive before createPreview has set
    // m_preview.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_preview)
        m_preview->refresh();
    QWidget::changeEvent(event);
}

void Form1::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}

void Form1::Form_Unload()
{
    // A join or a folder scan running beside the window ends early once told, and the event loop
    // then ends as usual with the last window.
    m_closing = true;
    // The busy state is asked to stop its work, and m_closing keeps the join's end from being
    // reported.
    m_core.busy.requestStop();
    // The last option changes are on the disk before the program ends.
    m_core.settings.save();
}

} // namespace tessaline
