#pragma once

// Qt
#include <QSize>

class QString;

namespace tessaline {

// The scratch surface that holds the pixel size of the last picture loaded into it.
class PictureSurface
{
public:
    bool holdsPicture() const { return m_size.isValid(); }
    QSize size() const { return m_size; }
    void hold(QSize size) { m_size = size; }
    void clear() { m_size = QSize(); }

private:
    QSize m_size;
};

// Loads the picture's size from its header into the surface; false (and an empty surface) for a
// file that is missing, unreadable or not a picture. Never fails and shows nothing.
bool LoadPictureInto(PictureSurface& surface, const QString& path);

// The JPEG quality, 1 to 100, that the file's quantisation tables were scaled for; for a file
// without tables, the quality its compression ratio suggests for the picture the surface holds.
// Throws StepFailure when the file cannot be measured.
int EstimateJpegQuality(const PictureSurface& surface, const QString& path);

// The estimate itself: 101 minus the compression ratio, rounded half to even, clamped to 1..100.
// Throws StepFailure for an empty file or a figure outside the 16-bit range.
int QualityFromCompression(double width, double height, qint64 fileLength);

} // namespace tessaline
