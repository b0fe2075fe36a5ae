// Prints how far Smart-Detect strays from the quality real encoders were given, as "name: value" lines:
//   smart_detect_median_error  the median of the absolute errors, in quality points
//   smart_detect_worst_error   the largest of them
// over the pictures the quality tests use, written from a smooth and a grainy photo-like picture.

// C++
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Qt
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

// Local
#include "join/picturemeasure.h"
#include "support/qualitypictures.h"

using namespace tessaline;

namespace {
struct Errors
{
    double median = 0;
    int worst = 0;
};

Errors SmartDetectErrors(const QString& folder)
{
    std::vector<int> errors;
    const QImage smooth = PhotoLikePicture(QSize(1024, 768), 1, 2);
    const QImage grainy = PhotoLikePicture(QSize(1600, 1200), 2, 30);
    int number = 0;
    for (const QImage& photo : {smooth, grainy}) {
        for (const EncodedPicture& picture : WriteEncodedPictures(folder + QStringLiteral("/%1").arg(++number), photo)) {
            PictureSurface surface;
            if (picture.path.isEmpty() || !LoadPictureInto(surface, picture.path))
                qFatal("%s could not be written", qPrintable(picture.name));
            errors.push_back(std::abs(EstimateJpegQuality(surface, picture.path) - picture.quality));
        }
    }
    std::sort(errors.begin(), errors.end());
    const size_t middle = errors.size() / 2;
    const double median = errors.size() % 2 ? errors[middle] : (errors[middle - 1] + errors[middle]) / 2.0;
    return {median, errors.back()};
}
}

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir folder;
    const Errors errors = SmartDetectErrors(folder.path());
    if (only.isEmpty() || only == QLatin1String("smart_detect_median_error"))
        std::printf("smart_detect_median_error: %g\n", errors.median);
    if (only.isEmpty() || only == QLatin1String("smart_detect_worst_error"))
        std::printf("smart_detect_worst_error: %d\n", errors.worst);
    return 0;
}
