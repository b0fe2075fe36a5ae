// Qt
#include <QMimeData>

// Local
#include "filelist/filedrop.h"
#include "fuzzbytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QMimeData drop;
    drop.setData(QStringLiteral("text/uri-list"), FuzzBytes(data, size));
    FuzzCheck(AcceptsDrop(drop) == !DroppedPaths(drop).isEmpty());
    return 0;
}
