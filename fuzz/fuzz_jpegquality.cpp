// Qt
#include <QBuffer>

// Local
#include "fuzzbytes.h"
#include "join/jpegquality.h"

using namespace tessaline;

// Reads JPEG quantization tables from the bytes and checks that a quality exists exactly when a
// luma table was found and lies in 1..100, then rewinds to run the other two readers on the same
// bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = FuzzBytes(data, size);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const JpegQuantTables tables = ReadJpegQuantTables(device);
    const std::optional<int> quality = QualityFromQuantTables(tables);
    FuzzCheck(quality.has_value() == (tables.luma() != nullptr));
    if (quality)
        FuzzCheck(*quality >= 1 && *quality <= 100);
    device.seek(0);
    JpegIsCutShort(device);
    device.seek(0);
    ReadJpegColours(device);
    return 0;
}
