#include "foldertree.h"

// POSIX
#include <unistd.h>

// Qt
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace tessaline {

void MakeFolderTree(const QString& root, const QStringList& relativePaths)
{
    const QDir rootDir(root);
    const QLatin1String arrow(" -> ");
    for (const QString& relative : relativePaths) {
        const QString path = rootDir.filePath(relative.section(arrow, 0, 0));
        if (relative.contains(arrow)) {
            QVERIFY2(rootDir.mkpath(QFileInfo(path).path()), qPrintable(path));
            const QByteArray target = QFile::encodeName(relative.section(arrow, 1));
            QVERIFY2(symlink(target.constData(), QFile::encodeName(path).constData()) == 0, qPrintable(path));
            continue;
        }
        if (relative.endsWith(QLatin1Char('/'))) {
            QVERIFY2(rootDir.mkpath(relative), qPrintable(path));
            continue;
        }
        QVERIFY2(rootDir.mkpath(QFileInfo(path).path()), qPrintable(path));
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    }
}

QStringList PathsBelow(const QString& root, const QStringList& relativePaths)
{
    QStringList paths;
    for (const QString& relative : relativePaths)
        paths << root + relative;
    return paths;
}

} // namespace tessaline
