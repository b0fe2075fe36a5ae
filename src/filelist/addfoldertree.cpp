#include "addfoldertree.h"

// Qt
#include <QStringList>

// Local
#include "common/paths.h"
#include "common/stoptoken.h"
#include "filelisting.h"
#include "folderscan.h"
#include "nontextnames.h"
#include "scanoutput.h"

namespace tessaline {

namespace {
bool IsLeftOut(const QString& name)
{
    return name.startsWith(QLatin1Char('~')) || name.startsWith(QLatin1Char('.'));
}
}

int AddFolderTree(const QString& folder, const QStringList& patterns, ScanOutput& output, const StopToken& stop,
                  NonTextNames& nonText)
{
    int added = 0;
    const QChar separator = NativeSeparator();
    // A root folder gives a doubled separator here, which NormalizePath takes out of every path.
    QStringList folders{folder + separator};
    GetSubDirectories2016(folders, true, output, stop, nonText);
    for (const QString& entry : std::as_const(folders)) {
        if (stop.requested())
            return added;
        const QString listed = entry.chopped(1);
        // A name holds no separator, so normalising the folder part once gives the same paths.
        const QString folderPart = NormalizePath(listed + separator, separator);
        // The listing has just opened every name it returns, so they are not opened again here.
        QStringList nonTextNames;
        const QStringList names = ListFilesInFolder(listed, patterns, &nonTextNames);
        for (const QString& name : std::as_const(nonTextNames)) {
            if (!IsLeftOut(name))
                nonText.add(listed, NonTextNames::Kind::File);
        }
        for (const QString& name : names) {
            // The window may be closing: its list takes nothing more.
            if (stop.requested())
                return added;
            if (!IsLeftOut(name)) {
                output.append(folderPart + name);
                ++added;
            }
            output.handOver();
        }
    }
    return added;
}

} // namespace tessaline
