// window_start_ms: the median time from starting the tessaline process until its main window is
// painted, offscreen, over repeated runs with an empty settings store.
//
//   bench_window_start [path-to-tessaline] [runs]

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
}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString program = arguments.size() > 1 ? arguments.at(1) : QStringLiteral(TESSALINE_EXECUTABLE);
    const int runs = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 15;

    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TESSALINE_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());

    // The first start warms the file cache and is not counted.
    TimeOneStart(program, environment);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double elapsed = TimeOneStart(program, environment);
        if (elapsed < 0) {
            std::fprintf(stderr, "%s did not report its window as shown\n", qPrintable(program));
            return 1;
        }
        times.push_back(elapsed);
    }
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 ? times[times.size() / 2]
                                            : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    std::printf("window_start_ms: %.0f\n", median);
    return 0;
}
