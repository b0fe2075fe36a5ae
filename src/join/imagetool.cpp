#include "imagetool.h"

// C++
#include <algorithm>

// Qt
#include <QFile>
#include <QRegularExpression>

// Local
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "toolcommand.h"
#include "toolrunner.h"

namespace tessaline {

namespace {
const QString kToolName = QStringLiteral("convert");
// The tool's configuration, and the profile its command converts every picture to.
const QStringList kConfigNames = {QStringLiteral("delegates.xml"), QStringLiteral("policy.xml"),
                                  QLatin1String(kSrgbProfileName)};
const QString kPolicyName = QStringLiteral("policy.xml");

QString ConfigResource(const QString& name)
{
    return QStringLiteral(":/imagemagick/") + name;
}

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StepFailure(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString());
    return file.readAll();
}

// The tool's configuration with its memory and map limits set to the memory the machine can give,
// and its disk limit to the free space, so pixels beyond memory go to a file in the job's folder;
// its side limits are raised to sideLimit when that is higher.
QByteArray PolicyWithLimits(QByteArray policy, const MachineCapacity& capacity, int sideLimit)
{
    // Whole MiB keep the file readable; a machine with less than that to give still gets 1 MiB.
    const auto mib = [](qint64 bytes) { return QByteArray::number(std::max<qint64>(1, bytes / (1024 * 1024))) + "MiB"; };
    const auto setLimit = [&](const char* name, const QByteArray& value) {
        const QRegularExpression limit(QStringLiteral("(name=\"%1\" value=\")[^\"]*\"").arg(QLatin1String(name)));
        policy = QString::fromUtf8(policy).replace(limit, QStringLiteral("\\1") + QString::fromLatin1(value) + QLatin1Char('"')).toUtf8();
    };
    setLimit("memory", mib(capacity.memoryBytes));
    setLimit("map", mib(capacity.memoryBytes));
    setLimit("disk", mib(capacity.diskBytes));
    if (sideLimit > kToolSideLimit) {
        setLimit("width", QByteArray::number(sideLimit));
        setLimit("height", QByteArray::number(sideLimit));
    }
    return policy;
}

}

ImageToolFiles::ImageToolFiles(JoinEnvironment environment)
    : m_environment(std::move(environment))
{
}

// A path made from an empty folder would name a file in the root folder.
QString ImageToolFiles::toolPath() const
{
    return folder().isEmpty() ? QString() : folder() + NativeSeparator() + kToolName;
}

QProcessEnvironment ImageToolFiles::toolEnvironment() const
{
    return ToolEnvironment(m_environment.toolVariables);
}

bool ImageToolFiles::provision(GuardedSteps& steps, int sideLimit)
{
    guarded(steps, 128, [&] { m_folder.make(m_environment.temporaryFolder, m_environment.temporaryFolderIsPrivate); });
    // One build of the tool serves every word size here.
    QByteArray tool;
    guarded(steps, 132, [&] { tool = ReadWhole(m_environment.toolSource); });
    guarded(steps, 134, [&] { m_folder.writeFile(kToolName, tool, true); });
    QList<QByteArray> configs;
    guarded(steps, 136, [&] {
        for (const QString& name : kConfigNames)
            configs << ReadWhole(ConfigResource(name));
    });
    guarded(steps, 138, [&] {
        m_capacity = m_environment.machineCapacity(folder());
        for (qsizetype i = 0; i < configs.size(); ++i) {
            const bool policy = kConfigNames.at(i) == kPolicyName;
            m_folder.writeFile(kConfigNames.at(i), policy ? PolicyWithLimits(configs.at(i), m_capacity, sideLimit) : configs.at(i), false);
        }
    });
    return m_failure.isEmpty();
}

// After the first failure the later steps are not tried: each needs what the failed one made.
void ImageToolFiles::guarded(GuardedSteps& steps, int line, const std::function<void()>& action)
{
    if (!m_failure.isEmpty())
        return;
    steps.run(line, [&] {
        try {
            action();
        } catch (const StepFailure& failure) {
            m_failure = failure.description();
            throw;
        }
    });
}

void ImageToolFiles::remove()
{
    m_folder.remove();
}

} // namespace tessaline
