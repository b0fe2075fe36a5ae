#include "inputstaging.h"

// Qt
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// Local
#include "common/guardedsteps.h"
#include "common/paths.h"

namespace {
bool ReadAsPattern(const QString& path)
{
    static const QRegularExpression patternCharacters(QStringLiteral("[*?\\[\\]{}]"));
    return FileNameOf(path).contains(patternCharacters);
}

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
    if (!ReadAsPattern(path))
        return path;
    const QString target = QFileInfo(path).absoluteFilePath();
    // Creating the link fails when the name is taken, so a name is never reused or followed.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString link = m_folder + NativeSeparator() + QStringLiteral("input-%1%2")
                                 .arg(m_links.size() + attempt + 1)
                                 .arg(PlainSuffix(path));
        if (QFile::link(target, link)) {
            m_links.append({link, path});
            return link;
        }
    }
    throw StepFailure(QStringLiteral("Cannot link ") + path + QStringLiteral(" into ") + m_folder);
}

QString InputStaging::withOriginalNames(QString toolText) const
{
    for (const auto& [link, original] : m_links)
        toolText.replace(link, original);
    return toolText;
}

void InputStaging::removeLinks()
{
    for (const auto& link : m_links)
        DeleteFileQuietly(link.first);
    m_links.clear();
}
