// Local
#include "cli/pathlistfile.h"
#include "fuzzbytes.h"

using namespace tessaline;

namespace {
// Reads the bytes as a list the way asked: a list is taken or refused, never half taken; every
// path it names is absolute and holds none of the list's separators; no more than the cap.
void CheckList(const QByteArray& bytes, bool nulSeparated)
{
    const Expected<PathList> list = ParsePathList(bytes, nulSeparated, QStringLiteral("list"), QStringLiteral("/home/u"));
    if (!list) {
        FuzzCheck(list.failure().message.startsWith(QLatin1String("The list list ")));
        return;
    }
    FuzzCheck(list->paths.size() <= kMaxPathListEntries);
    FuzzCheck(list->notice.isEmpty() || !nulSeparated);
    for (const QString& path : list->paths) {
        FuzzCheck(path.startsWith(QLatin1Char('/')));
        FuzzCheck(!path.contains(QChar(0)));
        FuzzCheck(nulSeparated || !path.contains(QLatin1Char('\n')));
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    CheckList(bytes, false);
    CheckList(bytes, true);
    return 0;
}
