// Qt
#include <QMimeData>

// Local
#include "filelist/filedrop.h"
#include "fuzzbytes.h"

using namespace tessaline;

// Any URL list a drop can carry must be read without a crash, a leak or undefined behaviour.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QMimeData drop;
    drop.setData(QStringLiteral("text/uri-list"), FuzzBytes(data, size));
    ReadDrop(drop);
    return 0;
}
