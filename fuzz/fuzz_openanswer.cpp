// Local
#include "filelist/openanswer.h"
#include "fuzzbytes.h"

using namespace tessaline;

// The first byte picks the separator and the rest is decoded as UTF-8. An empty answer must give
// no paths, and an answer without NULs must come back as its single path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QChar separator = FuzzSeparator(data, size);
    // UTF-8 keeps NULs, the separators of a many-file answer.
    const QString answer = QString::fromUtf8(FuzzBytes(data, size));
    const QStringList paths = PathsFromOpenAnswer(answer, separator);
    if (answer.isEmpty())
        FuzzCheck(paths.isEmpty());
    else if (!answer.contains(QChar(0)))
        FuzzCheck(paths == QStringList{answer});
    return 0;
}
