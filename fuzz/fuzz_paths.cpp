// Local
#include "common/paths.h"
#include "fuzzbytes.h"

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QChar separator = FuzzSeparator(data, size);
    for (const QString& path : {FuzzUtf16(data, size), QString::fromUtf8(FuzzBytes(data, size))}) {
        NormalizePath(path, separator);
        StripExtension(path);
        const QString folder = FolderOf(path, separator);
        const QString name = FileNameOf(path, separator);
        // The folder and the name are the two halves of the path.
        FuzzCheck(folder + name == path);
        FuzzCheck(!name.contains(separator));
    }
    return 0;
}
