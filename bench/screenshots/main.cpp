// Figures of joining overlapping screenshots, ten 1080x2400 captures of one drawn page under a fixed
// header, written as PNG:
//   overlap_find_ms         finding the overlaps of the ten, decodes included (goal < 100)
//   screenshot_join_ratio   "tessaline --join --trim-overlap" of the ten to a PNG result over the
//                           image tool's plain -append of the same files to PNG (goal <= 1.2)
//
//   bench_screenshots [NAME]

// C++
#include <cstdio>
#include <vector>

// Qt
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

// Local
#include "benchtiming.h"
#include "common/guardedsteps.h"
#include "join/imagetool.h"
#include "join/joinenvironment.h"
#include "join/joinplan.h"
#include "join/overlapfinder.h"
#include "support/enginefixtures.h"
#include "support/recordingdialogs.h"
#include "support/screenshotpictures.h"

using namespace tessaline;

namespace {
const QString kProgram = QStringLiteral(TESSALINE_EXECUTABLE);
constexpr int kCaptures = 10;
constexpr int kRuns = 5;

QStringList WrittenScreenshots(const QString& folder)
{
    // A scroll of 1400 to 1800 rows a capture, each step off the JPEG blocks.
    QList<int> steps;
    for (int i = 1; i < kCaptures; ++i)
        steps << 1400 + (i * 97) % 400;
    const ScrolledCaptures scrolled = CaptureScrolled(DrawnPage(1080, 20000), 96, 2400, steps);
    return SaveCaptures(scrolled.captures, folder, "png");
}

double OverlapFindMs(const QStringList& files)
{
    QList<MeasuredInput> inputs;
    for (const QString& file : files)
        inputs << MeasureInput(file);
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run)
        runs.push_back(MillisecondsOf([&] { FindOverlaps(inputs, Orientation::Vertical, nullptr); }));
    return Median(runs);
}

double RunMs(const QString& program, const QStringList& arguments, const ImageToolFiles* tool = nullptr)
{
    return MillisecondsOf([&] {
        QProcess process;
        // The tool as the job runs it: in its folder, with its configuration and limits.
        if (tool) {
            process.setProcessEnvironment(tool->toolEnvironment());
            process.setWorkingDirectory(tool->folder());
        }
        process.start(program, arguments);
        process.waitForFinished(-1);
        if (process.exitCode() != 0)
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
    });
}

double ScreenshotJoinRatio(const QStringList& files, const QString& folder)
{
    const QString extension = QStringLiteral(".png");
    const QStringList formatArguments{QStringLiteral("--format"), QStringLiteral("png")};
    QTemporaryDir direct;
    ImageToolFiles tool(JoinEnvironmentIn(direct.path()));
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("bench"));
    tool.provision(steps);
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        const QString joined = QDir(folder).filePath(QStringLiteral("joined-%1").arg(run) + extension);
        const QString appended = QDir(folder).filePath(QStringLiteral("appended-%1").arg(run) + extension);
        const double ours = RunMs(kProgram, QStringList{QStringLiteral("--join"), QStringLiteral("--vertical"),
                                                        QStringLiteral("--trim-overlap"), QStringLiteral("--output"), joined}
                                                + formatArguments + files);
        const double appending = RunMs(tool.toolPath(), files + QStringList{QStringLiteral("-append"), appended}, &tool);
        ratios.push_back(ours / appending);
    }
    return Median(ratios);
}
}

int main(int argc, char** argv)
{
    // The page is drawn with a font, which takes a display; none is needed to show anything.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto wanted = [&](const char* figure) { return name.isEmpty() || name == QLatin1String(figure); };
    QTemporaryDir folder;
    const QStringList files = WrittenScreenshots(folder.path());
    if (wanted("overlap_find_ms"))
        std::printf("overlap_find_ms: %.1f\n", OverlapFindMs(files));
    if (wanted("screenshot_join_ratio"))
        std::printf("screenshot_join_ratio: %.3f\n", ScreenshotJoinRatio(files, folder.path()));
    return 0;
}
