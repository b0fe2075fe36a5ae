// Runs the folder scan in a process of its own, so that a test can run it as another user, and
// prints what came out, one "kind: text" line each:
//   scanprobe scan FOLDER          folder: lines from GetSubDirectories2016
//   scanprobe add FOLDER PATTERN   file: lines from AddFolderTree
// Every error box follows as an error: line, its line breaks written as \r and \n.

// C++
#include <cstdio>

// Qt
#include <QStringList>

// Local
#include "common/stoptoken.h"
#include "filelist/addfoldertree.h"
#include "filelist/folderscan.h"
#include "filelist/nontextnames.h"
#include "support/scanrigs.h"

using namespace tessaline;

namespace {
void Print(const char* kind, QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::printf("%s: %s\n", kind, text.toUtf8().constData());
}
}

int main(int argc, char** argv)
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (arguments.size() < 2)
        return 2;
    const QString& mode = arguments[0];
    RecordedScan scan;
    const StopToken never;
    NonTextNames nonText;
    if (mode == QLatin1String("add") && arguments.size() == 3) {
        AddFolderTree(arguments[1], {arguments[2]}, scan.output, never, nonText);
        scan.output.finish();
        for (const QString& file : std::as_const(scan.paths))
            Print("file", file);
    } else if (mode == QLatin1String("scan") && arguments.size() == 2) {
        QStringList folders{arguments[1]};
        GetSubDirectories2016(folders, true, scan.output, never, nonText);
        scan.output.finish();
        for (const QString& folder : std::as_const(folders))
            Print("folder", folder);
    } else {
        return 2;
    }
    for (const QString& error : std::as_const(scan.errors))
        Print("error", error);
    return 0;
}
