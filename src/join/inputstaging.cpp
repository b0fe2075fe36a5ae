#include "inputstaging.h"

// Qt
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// Local
#include "common/guardedsteps.h"
#include "common/paths.h"

namespace tessaline {

namespace {
// Keeps the extension when it is plain, so the tool still takes it as a hint.
QString PlainSuffix(const QString& path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    const QString suffix = QFileInfo(path).suffix();
    return plain.match(suffix).hasMatch() ? QLatin1Char('.') + suffix : QString();
}
}

InputStaging::InputStaging(QString folder)
    : m_folder(std::move(folder))
{
}

QString InputStaging::argumentFor(const QString& path)
{
    const QString link = m_folder + NativeSeparator()
        + QStringLiteral("input-%1%2").arg(m_links.size() + 1).arg(PlainSuffix(path));
    // The folder is new and ours, so the name is free; a failure is a real one.
    if (!QFile::link(QFileInfo(path).absoluteFilePath(), link))
        throw StepFailure(QStringLiteral("Cannot link ") + path + QStringLiteral(" into ") + m_folder);
    m_links.append({link, path});
    // "[0]": an animated picture or a multi-page file counts as its first picture only.
    return link + QStringLiteral("[0]");
}

QString InputStaging::withOriginalNames(QString toolText) const
{
    // Later links first, so input-1 is never replaced inside input-12.
    for (auto link = m_links.crbegin(); link != m_links.crend(); ++link)
        toolText.replace(link->first, link->second);
    return toolText;
}

} // namespace tessaline
