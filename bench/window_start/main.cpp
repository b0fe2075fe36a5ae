// The median time from starting the tessaline process until its main window is painted, offscreen,
// over repeated runs:
//   window_start_ms   every run with the same settings store
//   first_start_ms    every run with an empty store, so the sample list is built (--first-start)
//   start_ms          later starts, the sample list already stored (--first-start prints it too)
//
//   bench_window_start [--first-start] [path-to-tessaline] [runs]

// C++
#include <algorithm>
#include <cstdio>
#include <vector>

// Qt
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// Local
#include "benchtiming.h"

namespace {
// Milliseconds from QProcess::start until the program prints its "shown_ms:" line; -1 on failure.
double TimeOneStart(const QString& program, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QByteArray output;
    double elapsed = -1;
    while (process.waitForReadyRead(10000)) {
        output += process.readAllStandardOutput();
        if (output.contains("shown_ms:")) {
            elapsed = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (!process.waitForFinished(10000))
        process.kill();
    return elapsed;
}

QProcessEnvironment StartEnvironment(const QString& configFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TESSALINE_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    return environment;
}

// The median over runs; each run gets a new settings store when freshStore is set. -1 on failure.
double MedianStart(const QString& program, int runs, bool freshStore)
{
    QTemporaryDir sharedConfig;
    // The first start warms the file cache (and fills the shared store) and is not counted.
    TimeOneStart(program, StartEnvironment(sharedConfig.path()));
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir freshConfig;
        const double elapsed =
            TimeOneStart(program, StartEnvironment(freshStore ? freshConfig.path() : sharedConfig.path()));
        if (elapsed < 0) {
            std::fprintf(stderr, "%s did not report its window as shown\n", qPrintable(program));
            return -1;
        }
        times.push_back(elapsed);
    }
    return Median(times);
}
}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const bool firstStart = arguments.removeAll(QStringLiteral("--first-start")) > 0;
    const QString program = arguments.size() > 1 ? arguments.at(1) : QStringLiteral(TESSALINE_EXECUTABLE);
    const int runs = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 15;

    if (firstStart) {
        const double first = MedianStart(program, runs, true);
        const double later = MedianStart(program, runs, false);
        if (first < 0 || later < 0)
            return 1;
        std::printf("first_start_ms: %.0f\nstart_ms: %.0f\n", first, later);
        return 0;
    }
    const double median = MedianStart(program, runs, false);
    if (median < 0)
        return 1;
    std::printf("window_start_ms: %.0f\n", median);
    return 0;
}
