#include "picturemeasure.h"

// C++
#include <cmath>
#include <limits>

// Qt
#include <QFileInfo>
#include <QImageReader>

// Local
#include "common/guardedsteps.h"
#include "join/jpegquality.h"

namespace tessaline {

bool LoadPictureInto(PictureSurface& surface, const QString& path)
{
    surface.clear();
    // The reader takes the size from the header without decoding the picture.
    QImageReader reader(path);
    if (!reader.canRead())
        return false;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return false;
    surface.hold(size);
    return true;
}

int EstimateJpegQuality(const PictureSurface& surface, const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        throw StepFailure(QStringLiteral("File not found: ") + path);
    // The tables hold the quality the encoder used; the file's size only hints at it.
    if (const std::optional<int> written = QualityFromQuantTables(path))
        return *written;
    return QualityFromCompression(surface.size().width(), surface.size().height(), file.size());
}

int QualityFromCompression(double width, double height, qint64 fileLength)
{
    if (fileLength <= 0)
        throw StepFailure(QStringLiteral("Division by zero"));
    const double raw = 101.0 - (height * width * 3.0) / double(fileLength);
    // nearbyint rounds half to even in the default rounding mode.
    const double rounded = std::nearbyint(raw);
    if (rounded < std::numeric_limits<qint16>::min() || rounded > std::numeric_limits<qint16>::max())
        throw StepFailure(QStringLiteral("Overflow"));
    const int quality = int(rounded);
    if (quality <= 0)
        return 1;
    return quality > 100 ? 100 : quality;
}

} // namespace tessaline
