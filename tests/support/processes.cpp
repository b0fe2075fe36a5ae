/*
 * Finds processes by reading the executable link of each numeric entry under /proc.
 */
#include "support/processes.h"

// Qt
#include <QDir>
#include <QFileInfo>

QList<int> ProcessesRunningFrom(const QString& folder)
{
    // The closing separator keeps "/tmp/a" from matching "/tmp/ab".
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    QList<int> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isProcess = false;
        const int id = entry.toInt(&isProcess);
        if (!isProcess || id <= 0)
            continue;
        // A link it cannot read gives an empty path, which never matches.
        const QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(id));
        if (program.startsWith(prefix))
            found << id;
    }
    return found;
}
