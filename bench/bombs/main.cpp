// Figures of hostile pictures joined by the built program as a real process, one run a file:
//   bomb_peak_mib   the highest peak resident memory of tessaline --join, the tool it runs
//                   included, over the crafted files (goal < 512)
//   bomb_seconds    the longest time any of them takes to be refused or joined (goal < 2)
// The crafted files: a progressive JPEG claiming 32000x32000, a gray one claiming 45000x45000, a
// JPEG of 30 000 scans, and an Adobe RGB progressive one claiming 30000x20000, each a few hundred
// bytes but the scans. Each is joined with the lossless engine allowed and with the tool alone.
//
//   bench_bombs [NAME]

// C++
#include <algorithm>
#include <cstdio>

// POSIX
#include <sys/resource.h>

// Qt
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

// Local
#include "support/craftedpictures.h"
#include "support/enginefixtures.h"

using namespace tessaline;

namespace {
const QString kProgram = QStringLiteral(TESSALINE_EXECUTABLE);

// The largest resident size of any child waited for so far and of the children they waited for.
double PeakChildMiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double JoinSeconds(const QString& file, const QString& outputFolder, const QString& lossless)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(kProgram, {QStringLiteral("--join"), QStringLiteral("--lossless"), lossless, QStringLiteral("--output"),
                             outputFolder, file});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        qFatal("%s did not end by itself on %s", qPrintable(kProgram), qPrintable(file));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::fprintf(stderr, "%s, %lld bytes (lossless %s): %.2f s, exit %d, peak so far %.0f MiB\n",
                 qPrintable(QDir(file).dirName()), QFileInfo(file).size(), qPrintable(lossless), seconds,
                 process.exitCode(), PeakChildMiB());
    return seconds;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    QTemporaryDir out;
    const QStringList files{
        WriteTestFile(folder.filePath(QStringLiteral("progressive-32000.jpg")), ProgressiveJpegClaiming(QSize(32000, 32000))),
        WriteTestFile(folder.filePath(QStringLiteral("gray-45000.jpg")), GrayJpegClaiming(QSize(45000, 45000))),
        WriteTestFile(folder.filePath(QStringLiteral("scans-30000.jpg")), JpegOfScans(QSize(256, 256), 30000)),
        WriteTestFile(folder.filePath(QStringLiteral("adobe-30000x20000.jpg")),
                      ProgressiveJpegClaiming(QSize(30000, 20000), true))};
    double slowest = 0;
    // Each through the lossless engine where it takes the file, and through the image tool.
    for (const QString& lossless : {QStringLiteral("auto"), QStringLiteral("never")}) {
        for (const QString& file : files) {
            slowest = std::max(slowest, JoinSeconds(file, out.path(), lossless));
            QDir(out.path()).removeRecursively();
            QDir().mkpath(out.path());
        }
    }
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (name.isEmpty() || name == QLatin1String("bomb_peak_mib"))
        std::printf("bomb_peak_mib: %.0f\n", PeakChildMiB());
    if (name.isEmpty() || name == QLatin1String("bomb_seconds"))
        std::printf("bomb_seconds: %.2f\n", slowest);
    return 0;
}
