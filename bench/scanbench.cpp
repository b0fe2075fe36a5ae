// Prints the folder scan's figures as "name: value" lines; with a name, just that figure.
//   scan_ratio_vs_find  "Add All" with "*" on 50 000 files in 2 000 folders, until every file is
//                       in the list, over `find DIR -type f` on the same tree (warm cache)
//   scan_event_gap_ms   the longest time the window's thread goes without handling events while
//                       the scan on its own thread hands it that tree, and one folder of 100 000
//                       files, batch by batch

// C++
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// POSIX
#include <fcntl.h>
#include <unistd.h>

// Qt
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

// Local
#include "benchtiming.h"
#include "common/busystate.h"
#include "filelist/addfoldertree.h"
#include "filelist/nontextnames.h"
#include "support/scanrigs.h"

using namespace tessaline;

namespace {
constexpr int kTopFolders = 40;
constexpr int kFolders = 2000;
constexpr int kFilesPerFolder = 25;
constexpr int kBigFolderFiles = 100000;
constexpr int kRuns = 5;

// One warm-up run, then the median of the measured ones.
double MedianMilliseconds(const std::function<void()>& work)
{
    work();
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run)
        times.push_back(MillisecondsOf(work));
    return Median(times);
}

void MakeEmptyFiles(const QString& folder, int count)
{
    const QByteArray prefix = QFile::encodeName(folder) + "/photo_";
    for (int i = 0; i < count; ++i) {
        const QByteArray path = prefix + QByteArray::number(i) + ".jpg";
        close(open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
}

// The root, 40 folders below it, and the rest of the 2 000 folders spread below those.
void MakeTree(const QString& root)
{
    QStringList folders{root};
    for (int top = 0; top < kTopFolders; ++top)
        folders << root + QStringLiteral("/top%1").arg(top);
    for (int i = 0; folders.size() < kFolders; ++i)
        folders << folders[1 + i % kTopFolders] + QStringLiteral("/sub%1").arg(i);
    for (const QString& folder : std::as_const(folders)) {
        QDir().mkpath(folder);
        MakeEmptyFiles(folder, kFilesPerFolder);
    }
}

// Scans the tree on the scan's thread and runs the event loop until the list holds every file.
int AddAll(const QString& root)
{
    ScanRig rig;
    QEventLoop untilListed;
    QObject::connect(&rig.busy, &BusyState::changed, &untilListed, [&](bool busy) {
        if (!busy)
            untilListed.quit();
    });
    rig.scans.start([&root](ScanOutput& output, const StopToken& stop) {
        NonTextNames nonText;
        AddFolderTree(root, {QStringLiteral("*.*")}, output, stop, nonText);
    });
    untilListed.exec();
    return rig.files.count();
}

double ScanRatioVsFind(const QString& root)
{
    const double find = MedianMilliseconds([&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f")});
        process.waitForFinished(-1);
    });
    int added = 0;
    const double scan = MedianMilliseconds([&] { added = AddAll(root); });
    if (added != kFolders * kFilesPerFolder) {
        std::fprintf(stderr, "the scan listed %d files, not %d\n", added, kFolders * kFilesPerFolder);
        std::exit(1);
    }
    return scan / find;
}

// The longest stretch of work without the event dispatcher waking, start and end included. A
// timer of 1 ms wakes it whenever nothing else does, so an idle wait counts as no gap.
double LongestEventGapMs(const std::function<void()>& work)
{
    QTimer wake;
    wake.start(1);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    const auto connection = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                             [&] {
                                                 const qint64 now = clock.nsecsElapsed();
                                                 longest = std::max(longest, now - last);
                                                 last = now;
                                             });
    clock.start();
    work();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    QObject::disconnect(connection);
    return double(longest) / 1e6;
}

double ScanEventGapMs(const QString& root, const QString& bigFolder)
{
    const double scanGap = LongestEventGapMs([&] { AddAll(root); });
    const double listingGap = LongestEventGapMs([&] { AddAll(bigFolder); });
    return std::max(scanGap, listingGap);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto wanted = [&](const char* name) { return only.isEmpty() || only == QLatin1String(name); };
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tree"));
    MakeTree(root);
    if (wanted("scan_ratio_vs_find"))
        std::printf("scan_ratio_vs_find: %.2f\n", ScanRatioVsFind(root));
    if (wanted("scan_event_gap_ms")) {
        const QString bigFolder = dir.filePath(QStringLiteral("big"));
        QDir().mkpath(bigFolder);
        MakeEmptyFiles(bigFolder, kBigFolderFiles);
        std::printf("scan_event_gap_ms: %.1f\n", ScanEventGapMs(root, bigFolder));
    }
    return 0;
}
