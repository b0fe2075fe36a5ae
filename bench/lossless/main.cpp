// Figures of the lossless join, with the built program as a real process:
//   lossless_peak_bytes_per_pixel  the program's peak memory during a lossless join of six
//                                  4000x3000 photos side by side, over the joined pixels (goal <= 4)
//   lossless_join_ratio            that join over the same join by the image tool, the two run in
//                                  turns (goal <= 0.2)
//   lossless_vs_transcode_ratio    that join over jpegtran reading and writing the blocks of each
//                                  photo, plus writing one picture of the joined size from blocks,
//                                  in separate runs (goal <= 1.0)
//   lossless_share                 of pairs of same-size photos side by side (4000x3000, 4032x3024,
//                                  6000x4000, portrait, and turned by their EXIF orientation), the
//                                  share the planner joins losslessly (goal 1.0)
//
//   bench_lossless [NAME]

// C++
#include <cstdio>
#include <vector>

// POSIX
#include <sys/resource.h>

// Qt
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// Local
#include "benchtiming.h"
#include "support/photopictures.h"

using namespace tessaline;

namespace {
const QString kProgram = QStringLiteral(TESSALINE_EXECUTABLE);
constexpr int kRuns = 5;
const QSize kPhoto(4000, 3000);
constexpr int kPhotoCount = 6;

QByteArray Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

double OneJoinMs(const QStringList& photos, const QString& outputFolder, const QString& lossless)
{
    const double ms = MillisecondsOf([&] {
        Run(kProgram, QStringList{QStringLiteral("--join"), QStringLiteral("--lossless"), lossless,
                                  QStringLiteral("--output"), outputFolder}
                + photos);
    });
    QFile::remove(QDir(outputFolder).filePath(QStringLiteral("joined.jpg")));
    return ms;
}

struct JoinTimes
{
    double losslessMs = 0;
    double toolMs = 0;
};

// The lossless join and the tool's, run in turns so that both see the same load on a busy machine;
// the medians of each.
JoinTimes InTurnsMs(const QStringList& photos, const QString& outputFolder)
{
    std::vector<double> lossless;
    std::vector<double> tool;
    for (int run = 0; run < kRuns; ++run) {
        lossless.push_back(OneJoinMs(photos, outputFolder, QStringLiteral("only")));
        tool.push_back(OneJoinMs(photos, outputFolder, QStringLiteral("never")));
    }
    return {Median(lossless), Median(tool)};
}

// The largest resident size of any child waited for so far, in bytes.
double PeakChildBytes()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) * 1024.0;
}

// The same work as the lossless join, done by separate runs of jpegtran: each photo's blocks read
// and written again, and one picture of the joined size written from blocks.
double TranscodeMs(const QStringList& photos, const QString& folder)
{
    const QString out = QDir(folder).filePath(QStringLiteral("transcoded.jpg"));
    const QString joinedCrop =
        QStringLiteral("%1x%2+0+0").arg(kPhoto.width() * kPhotoCount).arg(kPhoto.height());
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        times.push_back(MillisecondsOf([&] {
            for (const QString& photo : photos)
                Run(QStringLiteral("jpegtran"), {QStringLiteral("-copy"), QStringLiteral("none"), QStringLiteral("-outfile"), out, photo});
            Run(QStringLiteral("jpegtran"), {QStringLiteral("-copy"), QStringLiteral("none"), QStringLiteral("-crop"), joinedCrop,
                                             QStringLiteral("-outfile"), out, photos.first()});
        }));
    }
    return Median(times);
}

// Pairs of one camera's shapes; a turned pair carries EXIF orientation 6 (shown a quarter turned).
double LosslessShare(const QString& folder)
{
    struct Pair
    {
        QSize size;
        bool turned;
    };
    const QList<Pair> pairs{{{4000, 3000}, false}, {{4032, 3024}, false}, {{6000, 4000}, false},
                            {{3024, 4032}, false}, {{4032, 3024}, true}};
    int lossless = 0;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const QString photo = MakePhotoJpeg(QDir(folder).filePath(QStringLiteral("pair%1.jpg").arg(i)), pairs[i].size);
        if (pairs[i].turned)
            Run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-n"),
                                             QStringLiteral("-Orientation=6"), photo});
        const QByteArray plan = Run(kProgram, {QStringLiteral("--join"), QStringLiteral("--dry-run"), photo, photo});
        if (plan.contains("engine: lossless"))
            ++lossless;
    }
    return double(lossless) / double(pairs.size());
}
}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto wanted = [&](const char* figure) { return name.isEmpty() || name == QLatin1String(figure); };
    QTemporaryDir folder;
    QStringList photos;
    if (wanted("lossless_peak_bytes_per_pixel") || wanted("lossless_join_ratio") || wanted("lossless_vs_transcode_ratio")) {
        for (int i = 0; i < kPhotoCount; ++i)
            photos << MakePhotoJpeg(folder.filePath(QStringLiteral("photo%1.jpg").arg(i)), kPhoto);
    }
    const QString out = folder.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    if (!photos.isEmpty()) {
        // One lossless join first, while it is the only child waited for: the peak is its own.
        OneJoinMs(photos, out, QStringLiteral("only"));
        const double peakBytes = PeakChildBytes();
        if (wanted("lossless_peak_bytes_per_pixel"))
            std::printf("lossless_peak_bytes_per_pixel: %.2f\n",
                        peakBytes / (double(kPhoto.width()) * kPhotoCount * kPhoto.height()));
    }
    if (wanted("lossless_join_ratio") || wanted("lossless_vs_transcode_ratio")) {
        const JoinTimes times = InTurnsMs(photos, out);
        if (wanted("lossless_join_ratio"))
            std::printf("lossless_join_ratio: %.3f\n", times.losslessMs / times.toolMs);
        if (wanted("lossless_vs_transcode_ratio"))
            std::printf("lossless_vs_transcode_ratio: %.3f\n", times.losslessMs / TranscodeMs(photos, folder.path()));
    }
    if (wanted("lossless_share"))
        std::printf("lossless_share: %.2f\n", LosslessShare(folder.path()));
    return 0;
}
