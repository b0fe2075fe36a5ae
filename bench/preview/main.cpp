// The live preview in the real window, offscreen:
//   preview_first_ms      twenty 4000x3000 photos listed until their preview is painted (a new
//                         window each run, so every thumbnail is decoded)
//   preview_update_ms     an option change (side by side, stacked) until the new preview is painted
//   preview_event_gap_ms  the longest time the window goes without handling events meanwhile
// Each is the median of its runs.

// C++
#include <algorithm>
#include <cstdio>
#include <vector>

// Qt
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

// Local
#include "app/form1.h"
#include "app/previewpanel.h"
#include "benchtiming.h"
#include "preview/livepreview.h"
#include "support/enginefixtures.h"
#include "support/photopictures.h"
#include "support/recordingdialogs.h"
#include "support/scriptedrandom.h"
#include "support/settingssandbox.h"
#include "support/windowrig.h"

using namespace tessaline;

namespace {
constexpr int kPhotos = 20;
constexpr int kRuns = 5;

// Counts the paints of the preview's picture that show the latest preview.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(Form1& form)
        : m_form(form)
    {
        form.Preview1->picture()->installEventFilter(this);
    }
    bool shown() const { return m_shown; }
    void reset() { m_shown = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_form.livePreview().pending()
            && !m_form.livePreview().picture().image.isNull())
            m_shown = true;
        return QObject::eventFilter(watched, event);
    }

private:
    Form1& m_form;
    bool m_shown = false;
};

// The longest time between two turns of the event loop, which a timer asks for every millisecond.
class EventGaps
{
public:
    EventGaps()
    {
        m_ticks.setInterval(1);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longestNs = 0;
        m_clock.start();
        m_last = 0;
        m_ticks.start();
    }
    double longestMs()
    {
        tick();
        m_ticks.stop();
        return double(m_longestNs) / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_last);
        m_last = now;
    }

    QTimer m_ticks;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestNs = 0;
};

// Runs the event loop until the watched picture has been painted with the latest preview.
double MsUntilPainted(PaintWatch& watch, const std::function<void()>& change)
{
    QElapsedTimer timer;
    timer.start();
    watch.reset();
    change();
    while (!watch.shown())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return double(timer.nsecsElapsed()) / 1e6;
}
}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SettingsSandbox sandbox;
    QApplication application(argc, argv);
    const QString wanted = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir folder;
    const QString first = MakePhotoJpeg(folder.filePath(QStringLiteral("photo0.jpg")), QSize(4000, 3000));
    QStringList photos{first};
    for (int i = 1; i < kPhotos; ++i) {
        photos << folder.filePath(QStringLiteral("photo%1.jpg").arg(i));
        QFile::copy(first, photos.last());
    }

    RecordingDialogs dialogs;
    RecordingDesktop desktop;
    ScriptedRandom random;
    EventGaps gaps;
    std::vector<double> firsts, updates, longestGaps;
    for (int run = 0; run < kRuns; ++run) {
        WindowRig window(dialogs, desktop, random, JoinEnvironmentIn(folder.path()));
        Form1& form = window.form;
        form.Form_Load();
        form.show();
        PaintWatch watch(form);
        while (form.livePreview().pending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        gaps.start();
        firsts.push_back(MsUntilPainted(watch, [&] {
            for (const QString& photo : photos)
                form.fileList().append(photo);
        }));
        for (QRadioButton* option : {form.Option2, form.Option1, form.Option2, form.Option1})
            updates.push_back(MsUntilPainted(watch, [&] { option->click(); }));
        longestGaps.push_back(gaps.longestMs());
    }
    if (wanted.isEmpty() || wanted == QLatin1String("preview_first_ms"))
        std::printf("preview_first_ms: %.0f\n", Median(firsts));
    if (wanted.isEmpty() || wanted == QLatin1String("preview_update_ms"))
        std::printf("preview_update_ms: %.1f\n", Median(updates));
    if (wanted.isEmpty() || wanted == QLatin1String("preview_event_gap_ms"))
        std::printf("preview_event_gap_ms: %.1f\n", Median(longestGaps));
    return 0;
}
