#include "joinenvironment.h"

// POSIX
#include <unistd.h>

// Qt
#include <QDir>

namespace tessaline {

namespace {
// Any other variable could change what the tool reads or runs (XDG_CONFIG_HOME, MAGICK_*,
// LD_PRELOAD), so the tool gets these and nothing else of ours.
bool PassedToTool(const QString& name)
{
    return name == QLatin1String("PATH") || name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE")
        || name.startsWith(QLatin1String("LC_"));
}
}

JoinEnvironment::JoinEnvironment()
    : toolSource(QStringLiteral(TESSALINE_IMAGE_TOOL_PATH))
    , temporaryFolder(PrivateTemporaryFolder(QStringLiteral("/tmp")))
{
}

JoinEnvironment JoinEnvironment::FromVariables(const QProcessEnvironment& variables)
{
    JoinEnvironment environment;
    const QString tool = variables.value(QStringLiteral("TESSALINE_IMAGE_TOOL"));
    if (!tool.isEmpty())
        environment.toolSource = tool;
    const QString temp = variables.value(QStringLiteral("TEMP"));
    const QString systemTemp = variables.value(QStringLiteral("TMPDIR"));
    if (!temp.isEmpty()) {
        // A relative TEMP means the folder it names now, not wherever the program is later.
        environment.temporaryFolder = QDir(temp).absolutePath();
        environment.temporaryFolderIsPrivate = false;
    } else if (!systemTemp.isEmpty()) {
        environment.temporaryFolder = PrivateTemporaryFolder(QDir(systemTemp).absolutePath());
    }
    for (const QString& name : variables.keys()) {
        if (PassedToTool(name))
            environment.toolVariables.insert(name, variables.value(name));
    }
    return environment;
}

QString PrivateTemporaryFolder(const QString& systemTemp)
{
    return QDir::cleanPath(systemTemp) + QStringLiteral("/tessaline-") + QString::number(::getuid());
}

} // namespace tessaline
