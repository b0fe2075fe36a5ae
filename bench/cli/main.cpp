// Figures of the command line and of opening files, with the built program as a real process:
//   cli_overhead_ratio   "tessaline --join" of six 4000x3000 photos over the same convert command
//                        run directly (goal <= 1.05)
//   cli_start_ms         "tessaline --version" (goal < 50)
//   open_with_ms         "tessaline FILE..." with 20 files, offscreen, until the window is painted
//                        with them listed (goal < 150)
//
//   bench_cli [NAME]

// C++
#include <cstdio>
#include <vector>

// Qt
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// Local
#include "benchtiming.h"
#include "directrun.h"
#include "common/guardedsteps.h"
#include "join/imagetool.h"
#include "join/joinplan.h"
#include "support/enginefixtures.h"
#include "support/photopictures.h"
#include "support/recordingdialogs.h"

using namespace tessaline;

namespace {
const QString kProgram = QStringLiteral(TESSALINE_EXECUTABLE);
constexpr int kRuns = 7;

int RunToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(-1);
    return process.exitCode();
}

// The direct run gets the same tool, configuration and arguments as the job gives it, provided once.
double CliOverheadRatio(const QStringList& photos, const QString& outputFolder)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString output = QDir(outputFolder).filePath(QStringLiteral("joined.jpg"));
    QTemporaryDir direct;
    ImageToolFiles tool(JoinEnvironmentIn(direct.path()));
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("bench"));
    tool.provision(steps);
    QList<MeasuredInput> inputs;
    for (const QString& photo : photos)
        inputs << MeasureInput(photo);
    JoinOptions options;
    options.qualityMode = QualityMode::Fixed;
    const ToolCommand command = PlanJoin(inputs, options, 90, output, tool.toolPath()).command;
    const QStringList cliArguments = QStringList{QStringLiteral("--join"), QStringLiteral("--quality"),
                                                 QStringLiteral("90"), QStringLiteral("--output"), outputFolder}
        + photos;
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        const double cliMs = MillisecondsOf([&] { RunToEnd(kProgram, cliArguments, environment); });
        QFile::remove(output);
        const double directMs = DirectRunMs(command, tool);
        QFile::remove(output);
        ratios.push_back(cliMs / directMs);
    }
    return Median(ratios);
}

double CliStartMs()
{
    std::vector<double> times;
    for (int run = 0; run < 3 * kRuns; ++run)
        times.push_back(MillisecondsOf([] {
            RunToEnd(kProgram, {QStringLiteral("--version")}, QProcessEnvironment::systemEnvironment());
        }));
    return Median(times);
}

// The files are listed before the event loop starts, so the window's first paint shows them; the
// start-up probe reports that paint and ends the program. One settings store for every run, as for
// a user's later starts.
double OpenWithMs(const QStringList& files)
{
    QTemporaryDir runtime;
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("TESSALINE_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QProcess window;
        window.setProcessEnvironment(environment);
        times.push_back(MillisecondsOf([&] {
            window.start(kProgram, files);
            QByteArray output;
            while (!output.contains("shown_ms:") && window.waitForReadyRead(10000))
                output += window.readAllStandardOutput();
        }));
        window.waitForFinished();
    }
    return Median(times);
}
}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto wanted = [&](const char* figure) { return name.isEmpty() || name == QLatin1String(figure); };
    QTemporaryDir folder;
    if (wanted("cli_start_ms"))
        std::printf("cli_start_ms: %.1f\n", CliStartMs());
    if (wanted("open_with_ms")) {
        QStringList files;
        for (int i = 0; i < 20; ++i)
            files << MakePhotoJpeg(folder.filePath(QStringLiteral("small%1.jpg").arg(i)), QSize(64, 48));
        std::printf("open_with_ms: %.1f\n", OpenWithMs(files));
    }
    if (wanted("cli_overhead_ratio")) {
        QStringList photos;
        for (int i = 0; i < 6; ++i)
            photos << MakePhotoJpeg(folder.filePath(QStringLiteral("photo%1.jpg").arg(i)), QSize(4000, 3000));
        QDir(folder.path()).mkdir(QStringLiteral("out"));
        std::printf("cli_overhead_ratio: %.3f\n", CliOverheadRatio(photos, folder.filePath(QStringLiteral("out"))));
    }
    return 0;
}
