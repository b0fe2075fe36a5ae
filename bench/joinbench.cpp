// Prints the join engine's figures as "name: value" lines; with a name, just that figure.
//   join_overhead_ratio        a whole join job over the same tool command run directly
//   measure_ms_per_file        measuring plus estimating one 4000x3000 photo
//   measure_speedup_vs_decode  how much faster that is than decoding the photo
//   big_join_wide_seconds      16 photos side by side (64000x3000), a whole job
//   big_join_tall_seconds      20 photos stacked (4000x60000), a whole job
//   join_event_gap_ms          the longest time the window goes without handling events while it
//                              joins the photos (the median of three joins)
//   reduced_join_time_ratio    a reduced join of the photos (the worse of 50 % and 40 %) over the
//                              command that read every photo whole and reduced after, same configuration
//   reduced_join_memory_ratio  the same for the tool's peak memory
//   join_peak_bytes_per_pixel  the tool's peak memory over the pixels of a full-size join of the photos
//   layout_overhead_ratio      a whole job joining six photos of mixed sizes at the same height,
//                              centred, 20 pixels apart, over the plain join of the same photos
//   profile_join_ratio         a whole job joining the photos with Adobe RGB profiles over the same
//                              job on the photos without profiles
//   size_estimate_error        the largest relative error of the preview's file-size estimate over a
//                              plain, a reduced and an arranged join of the photos
//   size_limit_ratio           a whole job joining the photos under a 2 MB limit over the same job at
//                              a fixed quality
//   size_limit_fill            the bytes that join wrote over its limit
//   caption_overhead_ratio     a whole job joining the photos side by side with their file names under
//                              them over the same job without

// C++
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <tuple>
#include <vector>

// POSIX
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Qt
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

// Local
#include "app/form1.h"
#include "benchtiming.h"
#include "directrun.h"
#include "common/busystate.h"
#include "common/guardedsteps.h"
#include "join/imagetool.h"
#include "join/joinjob.h"
#include "join/joinoptions.h"
#include "join/picturemeasure.h"
#include "join/reducedread.h"
#include "join/toolcommand.h"
#include "join/toolrunner.h"
#include "preview/livepreview.h"
#include "preview/sizeestimate.h"
#include "support/colourpictures.h"
#include "support/enginefixtures.h"
#include "support/folderprocesses.h"
#include "support/joinfakes.h"
#include "support/recordingdialogs.h"
#include "support/settingssandbox.h"
#include "support/windowrig.h"

using namespace tessaline;

namespace {
constexpr int kPhotoCount = 6;
const QSize kPhotoSize(4000, 3000);
constexpr int kCycleMs = JoinEnvironment::kDefaultToolCycleMs;
const QString kLocation = QStringLiteral("in bench");

// The join job with the ports a benchmark needs; every join it runs must write its picture.
struct BenchJob
{
    explicit BenchJob(const QString& temporaryFolder)
        : job({progress, busy}, JoinEnvironmentIn(temporaryFolder, kCycleMs))
    {
    }
    // Starts the join and handles events until it has ended.
    std::optional<JoinOutcome> join(const QStringList& files, const JoinOptions& options)
    {
        std::optional<JoinOutcome> outcome;
        QEventLoop ended;
        QObject::connect(&job, &JoinJob::finished, &ended, [&](const JoinOutcome& result) {
            outcome = result;
            ended.quit();
        });
        if (job.start({files, options}, kLocation))
            ended.exec();
        return outcome;
    }
    void run(const QStringList& files, const JoinOptions& options)
    {
        const std::optional<JoinOutcome> outcome = join(files, options);
        if (!outcome || outcome->status != JoinOutcome::Status::Done)
            qFatal("the join failed: %s", outcome ? qPrintable(outcome->message) : "not started");
    }

    RecordingProgress progress;
    RecordingDialogs dialogs;
    BusyState busy;
    JoinJob job;
};

// Photo-like pictures: a gradient under noise, so they compress as camera pictures do.
QStringList Photos(const QString& folder, const QList<QSize>& sizes = QList<QSize>(kPhotoCount, kPhotoSize))
{
    QDir().mkpath(folder);
    QStringList photos;
    for (int i = 0; i < sizes.size(); ++i) {
        const QString path = folder + QStringLiteral("/photo%1.jpg").arg(i);
        photos << path;
        if (QImageReader(path).size() == sizes[i])
            continue;
        QImage image(sizes[i], QImage::Format_RGB32);
        QRandomGenerator random(i);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int noise = int(random.bounded(48));
                line[x] = qRgb((x / 16 + noise) & 255, (y / 12 + noise) & 255, ((x + y) / 28 + i * 40) & 255);
            }
        }
        image.save(path, "JPEG", 90);
    }
    return photos;
}

double JoinOverheadRatio(const QStringList& photos)
{
    QTemporaryDir out;
    QTemporaryDir temp;
    QTemporaryDir direct;
    const JoinOptions options{Orientation::Horizontal, false, 40, QualityMode::Fixed, 85, OutputMode::ThisFolder, out.path(), {}};
    BenchJob bench(temp.path());
    RecordingDialogs dialogs;

    // The direct run: the same tool and configuration, provided once, and the same arguments.
    const JoinEnvironment directEnvironment = JoinEnvironmentIn(direct.path(), kCycleMs);
    ImageToolFiles tool(directEnvironment);
    GuardedSteps steps(dialogs, QStringLiteral("bench"));
    tool.provision(steps);
    ToolCommand command(tool.toolPath());
    command.addOrientation(Orientation::Horizontal);
    for (const QString& photo : photos)
        command.addInput(photo, photo + QStringLiteral("[0]"));
    command.addUprightSrgb();
    const QString output = out.filePath(QStringLiteral("joined.jpg"));
    command.addQualityAndOutput(85, output);

    std::vector<double> ratios;
    for (int round = 0; round < 5; ++round) {
        const double jobMs = MillisecondsOf([&] { bench.run(photos, options); });
        QFile::remove(output);
        const double directMs = DirectRunMs(command, tool);
        QFile::remove(output);
        ratios.push_back(jobMs / directMs);
    }
    return Median(ratios);
}

// The photos again, converted into Adobe RGB with the profile embedded, as a camera set to it writes.
QStringList AdobeRgbPhotos(const QStringList& photos, const QString& folder)
{
    QDir().mkpath(folder);
    QStringList tagged;
    for (const QString& photo : photos) {
        const QString path = folder + QLatin1Char('/') + QFileInfo(photo).fileName();
        tagged << (QFile::exists(path) ? path : AdobeRgbCopy(photo, path));
    }
    return tagged;
}

double ProfileJoinRatio(const QStringList& photos, const QStringList& tagged)
{
    QTemporaryDir out;
    QTemporaryDir temp;
    const JoinOptions options{Orientation::Horizontal, false, 40, QualityMode::Fixed, 85, OutputMode::ThisFolder, out.path(), {}};
    BenchJob bench(temp.path());
    std::vector<double> ratios;
    for (int round = 0; round < 3; ++round) {
        const double plainMs = MillisecondsOf([&] { bench.run(photos, options); });
        QDir(out.path()).removeRecursively();
        QDir().mkpath(out.path());
        const double taggedMs = MillisecondsOf([&] { bench.run(tagged, options); });
        QDir(out.path()).removeRecursively();
        QDir().mkpath(out.path());
        ratios.push_back(taggedMs / plainMs);
    }
    return Median(ratios);
}

// Landscape and portrait photos of cameras and phones, as a holiday folder mixes them.
// The median over three rounds of a whole job with the changed options over the same job with the
// base options.
double JobTimeRatio(const QStringList& photos, const JoinOptions& base, const JoinOptions& changed, const char* label)
{
    QTemporaryDir temp;
    BenchJob bench(temp.path());
    std::vector<double> ratios;
    for (int round = 0; round < 3; ++round) {
        const double baseMs = MillisecondsOf([&] { bench.run(photos, base); });
        QDir(base.outputFolder).removeRecursively();
        QDir().mkpath(base.outputFolder);
        const double changedMs = MillisecondsOf([&] { bench.run(photos, changed); });
        QDir(changed.outputFolder).removeRecursively();
        QDir().mkpath(changed.outputFolder);
        std::fprintf(stderr, "  plain %.0f ms, %s %.0f ms\n", baseMs, label, changedMs);
        ratios.push_back(changedMs / baseMs);
    }
    return Median(ratios);
}

double LayoutOverheadRatio(const QString& folder)
{
    const QStringList photos = Photos(folder, {{4000, 3000}, {3000, 4000}, {4032, 2268}, {3264, 2448}, {2448, 3264},
                                               {4032, 3024}});
    QTemporaryDir out;
    const JoinOptions plain{Orientation::Horizontal, false, 40, QualityMode::Fixed, 85, OutputMode::ThisFolder, out.path(), {}};
    JoinOptions arranged = plain;
    arranged.layout.matching = SizeMatching::Match;
    arranged.layout.alignment = Alignment::Center;
    arranged.layout.spacing = 20;
    return JobTimeRatio(photos, plain, arranged, "arranged");
}

// The photos side by side with their file names under them, over the same join without.
double CaptionOverheadRatio(const QStringList& photos)
{
    QTemporaryDir out;
    const JoinOptions plain{Orientation::Horizontal, false, 40, QualityMode::Fixed, 85, OutputMode::ThisFolder, out.path(), {}};
    JoinOptions captioned = plain;
    captioned.layout.captions = CaptionKind::Name;
    return JobTimeRatio(photos, plain, captioned, "captioned");
}

// The preview's estimate against the file each join writes: the photos side by side at their own
// quality, reduced to 40 % at a fixed quality, and the mixed photos at the same height, centred,
// 20 pixels apart.
double SizeEstimateError(const QStringList& photos, const QString& mixedFolder)
{
    const QStringList mixed = Photos(mixedFolder, {{4000, 3000}, {3000, 4000}, {4032, 2268}, {3264, 2448}, {2448, 3264},
                                                   {4032, 3024}});
    QTemporaryDir out;
    QTemporaryDir temp;
    const JoinOptions plain{Orientation::Horizontal, false, 40, QualityMode::SmartDetect, 85, OutputMode::ThisFolder, out.path(), {}};
    JoinOptions reduced = plain;
    reduced.reduce = true;
    reduced.qualityMode = QualityMode::Fixed;
    JoinOptions arranged = reduced;
    arranged.reduce = false;
    arranged.layout.matching = SizeMatching::Match;
    arranged.layout.alignment = Alignment::Center;
    arranged.layout.spacing = 20;
    BenchJob bench(temp.path());
    QThreadPool threads;
    double worst = 0;
    for (const auto& [name, files, options] : {std::tuple{"plain", photos, plain}, std::tuple{"reduced", photos, reduced},
                                               std::tuple{"arranged", mixed, arranged}}) {
        const std::optional<JoinOutcome> outcome = bench.join(files, options);
        if (!outcome || outcome->status != JoinOutcome::Status::Done)
            qFatal("the %s join failed", name);
        const double written = double(QFileInfo(outcome->outputPath).size());
        // The plan as the preview makes it: the files read by their paths, not through the job's.
        JoinPlan plan = *outcome->plan;
        for (MeasuredInput& input : plan.inputs)
            input.openedPath.clear();
        double estimated = 0;
        const double estimateMs = MillisecondsOf([&] { estimated = double(EstimateJoinedFile(plan, threads).bytes); });
        std::fprintf(stderr, "  %s: wrote %.0f bytes, estimated %.0f in %.0f ms\n", name, written, estimated, estimateMs);
        worst = std::max(worst, std::abs(estimated - written) / written);
        QFile::remove(outcome->outputPath);
    }
    return worst;
}

struct SizeLimitFigures
{
    double timeRatio = 0;
    double fill = 0;
};

SizeLimitFigures SizeLimit(const QStringList& photos)
{
    constexpr qint64 kLimit = 2 * 1000 * 1000;
    QTemporaryDir out;
    QTemporaryDir temp;
    const JoinOptions fixed{Orientation::Horizontal, false, 40, QualityMode::Fixed, 85, OutputMode::ThisFolder, out.path(), {}};
    JoinOptions limited = fixed;
    limited.maxBytes = kLimit;
    BenchJob bench(temp.path());
    std::optional<JoinOutcome> outcome;
    const double fixedMs = MillisecondsOf([&] { bench.run(photos, fixed); });
    const double limitedMs = MillisecondsOf([&] { outcome = bench.join(photos, limited); });
    if (!outcome || outcome->status != JoinOutcome::Status::Done)
        qFatal("the join under a limit failed: %s", outcome ? qPrintable(outcome->message) : "not started");
    const double written = double(QFileInfo(outcome->outputPath).size());
    std::fprintf(stderr, "  fixed %.0f ms, limited %.0f ms, quality %d, %.0f bytes\n", fixedMs, limitedMs,
                 outcome->limitedQuality.value_or(0), written);
    return {limitedMs / fixedMs, written / double(kLimit)};
}

struct ToolRun
{
    double ms = 0;
    double peakBytes = 0;
};

// Runs the command in the tool's folder with its environment and waits for it with wait4, which
// gives the child's own peak memory.
ToolRun RunMeasured(const ToolCommand& command, const ImageToolFiles& tool)
{
    std::vector<QByteArray> strings{QFile::encodeName(command.program())};
    for (const QString& argument : command.arguments())
        strings.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> variables;
    for (const QString& variable : tool.toolEnvironment().toStringList())
        variables.push_back(variable.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(tool.folder());
    QElapsedTimer timer;
    timer.start();
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        qFatal("cannot start the tool");
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QDir::setCurrent(previous);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("the tool failed");
    return {ms, double(usage.ru_maxrss) * 1024.0};
}

// The command reduced joins ran before: every photo read whole, then all reduced by the percentage.
ToolCommand WholeThenReduced(const ImageToolFiles& tool, const QStringList& photos, int percent, const QString& output)
{
    ToolCommand command(tool.toolPath());
    command.addOrientation(Orientation::Horizontal);
    for (const QString& photo : photos)
        command.addInput(photo, photo + QStringLiteral("[0]"));
    command.addUprightSrgb();
    command.addReduction(percent);
    command.addQualityAndOutput(85, output);
    return command;
}

// The command a reduced join runs now, as the join job builds it.
ToolCommand ReadReduced(const ImageToolFiles& tool, const QStringList& photos, int percent, const QString& output)
{
    ToolCommand command(tool.toolPath());
    for (const QString& photo : photos)
        command.addReducedInput(photo, photo + QStringLiteral("[0]"), PlanReducedRead(kPhotoSize, false, percent), percent);
    command.addAppend(Orientation::Horizontal);
    command.addQualityAndOutput(85, output);
    return command;
}

struct ReducedRatios
{
    double time = 0;
    double memory = 0;
};

ReducedRatios ReducedJoinRatios(const QStringList& photos, int percent)
{
    QTemporaryDir temp;
    QTemporaryDir out;
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("bench"));
    ImageToolFiles tool(JoinEnvironmentIn(temp.path(), kCycleMs));
    if (!tool.provision(steps))
        qFatal("cannot provide the tool: %s", qPrintable(tool.failure()));
    const QString output = out.filePath(QStringLiteral("joined.jpg"));
    const ToolCommand before = WholeThenReduced(tool, photos, percent, output);
    const ToolCommand now = ReadReduced(tool, photos, percent, output);
    std::vector<double> beforeMs, nowMs;
    double beforePeak = 0, nowPeak = 0;
    for (int round = 0; round < 3; ++round) {
        const ToolRun first = RunMeasured(before, tool);
        const ToolRun second = RunMeasured(now, tool);
        beforeMs.push_back(first.ms);
        nowMs.push_back(second.ms);
        beforePeak = std::max(beforePeak, first.peakBytes);
        nowPeak = std::max(nowPeak, second.peakBytes);
    }
    tool.remove();
    return {Median(nowMs) / Median(beforeMs), nowPeak / beforePeak};
}

double JoinPeakBytesPerPixel(const QStringList& photos)
{
    QTemporaryDir temp;
    QTemporaryDir out;
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("bench"));
    ImageToolFiles tool(JoinEnvironmentIn(temp.path(), kCycleMs));
    if (!tool.provision(steps))
        qFatal("cannot provide the tool: %s", qPrintable(tool.failure()));
    ToolCommand command(tool.toolPath());
    command.addOrientation(Orientation::Horizontal);
    for (const QString& photo : photos)
        command.addInput(photo, photo + QStringLiteral("[0]"));
    command.addUprightSrgb();
    command.addQualityAndOutput(85, out.filePath(QStringLiteral("joined.jpg")));
    const ToolRun run = RunMeasured(command, tool);
    tool.remove();
    return run.peakBytes / (double(kPhotoSize.width()) * photos.size() * kPhotoSize.height());
}

double BigJoinSeconds(const QStringList& photos, Orientation orientation, int count)
{
    QTemporaryDir out;
    QTemporaryDir temp;
    const JoinOptions options{orientation, false, 40, QualityMode::Fixed, 85, OutputMode::ThisFolder, out.path(), {}};
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << photos.at(i % photos.size());
    BenchJob bench(temp.path());
    return MillisecondsOf([&] { bench.run(files, options); }) / 1000.0;
}

// The longest time between two ticks of a 1 ms timer on the window's thread while the window
// joins the photos: the longest time the window could not answer. The photos are listed, and
// their preview built, before the join starts.
double WindowJoinEventGapMs(const QStringList& photos)
{
    QTemporaryDir out;
    QTemporaryDir temp;
    WindowRig window(JoinEnvironmentIn(temp.path(), kCycleMs));
    Form1& form = window.form;
    form.show();
    form.Text1->setText(out.path());
    for (const QString& photo : photos)
        form.fileList().append(photo);
    if (!QTest::qWaitFor([&] { return !form.livePreview().pending(); }, 60000))
        qFatal("the preview of the photos was never built");
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    // The window's own event loop, as the program runs it: a test's wait would sleep between turns.
    std::optional<JoinOutcome> outcome;
    QEventLoop ended;
    QObject::connect(&window.core.join, &JoinJob::finished, &ended, [&](const JoinOutcome& result) {
        outcome = result;
        ended.quit();
    });
    ticker.start(1);
    sinceTick.start();
    form.PushButton2->click();
    if (window.core.join.inProgress())
        ended.exec();
    longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
    if (!outcome || outcome->status != JoinOutcome::Status::Done)
        qFatal("the window's join failed: %s", outcome ? qPrintable(outcome->message) : "it did not start");
    return double(longestGapNs) / 1e6;
}

double JoinEventGapMs(const QStringList& photos)
{
    std::vector<double> gaps;
    for (int round = 0; round < 3; ++round)
        gaps.push_back(WindowJoinEventGapMs(photos));
    return Median(gaps);
}

// From the Stop press in the middle of a 16-photo join, its tool a second at work, until the job
// is idle again with the tool gone and nothing of the join left. The median of five.
double StopMs(const QStringList& photos)
{
    QStringList files;
    for (int i = 0; i < 16; ++i)
        files << photos.at(i % photos.size());
    std::vector<double> stops;
    for (int round = 0; round < 5; ++round) {
        QTemporaryDir out;
        QTemporaryDir temp;
        const JoinOptions options{Orientation::Horizontal, false, 40, QualityMode::Fixed, 85, OutputMode::ThisFolder, out.path(), {}};
        BenchJob bench(temp.path());
        QElapsedTimer sinceStop;
        QElapsedTimer toolAtWork;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!toolAtWork.isValid() && !ProcessesRunningFrom(temp.path()).isEmpty())
                toolAtWork.start();
            if (!toolAtWork.isValid() || toolAtWork.elapsed() < 1000)
                return;
            watch.stop();
            sinceStop.start();
            bench.job.stop();
        });
        watch.start(5);
        const std::optional<JoinOutcome> outcome = bench.join(files, options);
        const double ms = double(sinceStop.nsecsElapsed()) / 1e6;
        if (!outcome || outcome->status != JoinOutcome::Status::Stopped || bench.busy.isBusy()
            || !ProcessesRunningFrom(temp.path()).isEmpty() || !QDir(out.path()).isEmpty() || !QDir(temp.path()).isEmpty())
            qFatal("the join did not stop cleanly");
        stops.push_back(ms);
    }
    return Median(stops);
}

double MeasureMsPerFile(const QStringList& photos)
{
    constexpr int rounds = 500;
    PictureSurface surface;
    int sink = 0;
    const double ms = MillisecondsOf([&] {
        for (int round = 0; round < rounds; ++round) {
            for (const QString& photo : photos) {
                if (LoadPictureInto(surface, photo))
                    sink += EstimateJpegQuality(surface, photo);
            }
        }
    });
    if (sink == 0)
        qFatal("no photo could be measured");
    return ms / (rounds * photos.size());
}

double DecodeMsPerFile(const QStringList& photos)
{
    const double ms = MillisecondsOf([&] {
        for (const QString& photo : photos) {
            if (QImageReader(photo).read().isNull())
                qFatal("cannot decode %s", qPrintable(photo));
        }
    });
    return ms / photos.size();
}
}

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings go to a store of the benchmark's own.
    SettingsSandbox sandbox;
    QApplication application(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto wanted = [&](const char* name) { return only.isEmpty() || only == QLatin1String(name); };
    const QString folder = qEnvironmentVariable("TESSALINE_BENCH_PHOTOS", QDir::tempPath() + "/tessaline-bench-photos");
    const QStringList photos = Photos(folder);

    if (wanted("join_overhead_ratio"))
        std::printf("join_overhead_ratio: %.3f\n", JoinOverheadRatio(photos));
    if (wanted("big_join_wide_seconds"))
        std::printf("big_join_wide_seconds: %.1f\n", BigJoinSeconds(photos, Orientation::Horizontal, 16));
    if (wanted("big_join_tall_seconds"))
        std::printf("big_join_tall_seconds: %.1f\n", BigJoinSeconds(photos, Orientation::Vertical, 20));
    if (wanted("join_event_gap_ms"))
        std::printf("join_event_gap_ms: %.1f\n", JoinEventGapMs(photos));
    if (wanted("reduced_join_time_ratio") || wanted("reduced_join_memory_ratio")) {
        const ReducedRatios half = ReducedJoinRatios(photos, 50);
        const ReducedRatios twoFifths = ReducedJoinRatios(photos, 40);
        if (wanted("reduced_join_time_ratio"))
            std::printf("reduced_join_time_ratio: %.3f\n", std::max(half.time, twoFifths.time));
        if (wanted("reduced_join_memory_ratio"))
            std::printf("reduced_join_memory_ratio: %.3f\n", std::max(half.memory, twoFifths.memory));
        std::fprintf(stderr, "  at 50 %%: time %.3f, memory %.3f; at 40 %%: time %.3f, memory %.3f\n", half.time,
                     half.memory, twoFifths.time, twoFifths.memory);
    }
    if (wanted("stop_ms"))
        std::printf("stop_ms: %.1f\n", StopMs(photos));
    if (wanted("join_peak_bytes_per_pixel"))
        std::printf("join_peak_bytes_per_pixel: %.1f\n", JoinPeakBytesPerPixel(photos));
    if (wanted("layout_overhead_ratio"))
        std::printf("layout_overhead_ratio: %.3f\n", LayoutOverheadRatio(folder + "/mixed"));
    if (wanted("caption_overhead_ratio"))
        std::printf("caption_overhead_ratio: %.3f\n", CaptionOverheadRatio(photos));
    if (wanted("profile_join_ratio"))
        std::printf("profile_join_ratio: %.3f\n", ProfileJoinRatio(photos, AdobeRgbPhotos(photos, folder + "/adobe-rgb")));
    if (wanted("size_estimate_error"))
        std::printf("size_estimate_error: %.3f\n", SizeEstimateError(photos, folder + "/mixed"));
    if (wanted("size_limit_ratio") || wanted("size_limit_fill")) {
        const SizeLimitFigures limit = SizeLimit(photos);
        if (wanted("size_limit_ratio"))
            std::printf("size_limit_ratio: %.3f\n", limit.timeRatio);
        if (wanted("size_limit_fill"))
            std::printf("size_limit_fill: %.3f\n", limit.fill);
    }
    if (wanted("measure_ms_per_file") || wanted("measure_speedup_vs_decode")) {
        const double measureMs = MeasureMsPerFile(photos);
        if (wanted("measure_ms_per_file"))
            std::printf("measure_ms_per_file: %.4f\n", measureMs);
        if (wanted("measure_speedup_vs_decode"))
            std::printf("measure_speedup_vs_decode: %.0f\n", DecodeMsPerFile(photos) / measureMs);
    }
    return 0;
}
