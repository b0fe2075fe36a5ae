#include "foldertree.h"

// Qt
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

void MakeFolderTree(const QString& root, const QStringList& relativePaths)
{
    const QDir rootDir(root);
    for (const QString& relative : relativePaths) {
        const QString path = rootDir.filePath(relative);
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
