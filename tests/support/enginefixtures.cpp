#include "enginefixtures.h"

// Qt
#include <QFile>
#include <QTest>

JoinEnvironment JoinEnvironmentIn(const QString& temporaryFolder, int toolCycleMs)
{
    JoinEnvironment environment;
    environment.temporaryFolder = temporaryFolder;
    environment.temporaryFolderIsPrivate = false;
    environment.toolCycleMs = toolCycleMs;
    environment.toolVariables.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    return environment;
}

QString WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + path), __FILE__, __LINE__);
    return path;
}

QString WriteTestScript(const QString& path, const QByteArray& body)
{
    WriteTestFile(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}
