// A listed file measured, then decoded in this process as the preview, the profile conversion and
// the choice of page cuts decode it: the input's first byte picks the size to read it at (in
// eighths of the measured size, 0 for the whole picture), the rest is the file. The busyness of
// its lines is added as the cuts of a join cut into pages take it, half a picture down.

// Qt
#include <QFile>
#include <QImageReader>

// Local
#include "fuzzbytes.h"
#include "join/jpegblocks.h"
#include "join/linebusyness.h"
#include "join/picturedecode.h"

using namespace tessaline;

namespace {
// Small enough for a quick run; the decoder's own bound does the rest.
constexpr qint64 kMemory = 64LL << 20;

QSize MeasuredSize(int descriptor)
{
    if (const std::optional<JpegBlockLayout> layout = ReadJpegBlockLayout(descriptor))
        return layout->size;
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    return QImageReader(&file).size();
}

void Decode(int descriptor, int eighths)
{
    const QSize measured = MeasuredSize(descriptor);
    if (!measured.isValid() || measured.isEmpty())
        return;
    const QSize readSize = eighths == 0 ? QSize()
                                        : QSize(std::max(1, measured.width() * eighths / 8),
                                                std::max(1, measured.height() * eighths / 8));
    const DecodedPicture decoded = DecodePicture(descriptor, measured, readSize, {kMemory, nullptr});
    if (decoded.status != DecodedPicture::Status::Decoded)
        return;
    // Delivered at the size asked, upright: turned a quarter or not.
    const QSize asked = readSize.isValid() ? readSize : measured;
    FuzzCheck(decoded.image.size() == asked || decoded.image.size() == asked.transposed());
    LineBusyness busyness(size_t(decoded.image.height()), 0);
    AddLineBusyness(busyness, decoded.image, QPoint(0, decoded.image.height() / 2), Orientation::Vertical);
    FuzzCheck(decoded.image.height() < 2 || busyness.front() == 0);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int descriptor = FuzzFile(data + 1, size - 1);
    if (descriptor < 0)
        return 0;
    Decode(descriptor, data[0] % 9);
    ::close(descriptor);
    return 0;
}
