#include "inputstaging.h"

// POSIX
#include <sys/resource.h>

// Qt
#include <QRegularExpression>

namespace tessaline {

namespace {
// A long list holds more files open than the usual soft limit of 1024 allows; the hard limit is
// the system's word on what a process may hold.
void MakeRoomForOpenFiles(std::size_t openFiles)
{
    constexpr rlim_t kMargin = 128;
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && openFiles + kMargin >= limit.rlim_cur && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

QString DescriptorName(int descriptor)
{
    return QStringLiteral("fd:%1").arg(descriptor);
}
}

const InputFile& InputStaging::open(const QString& path)
{
    MakeRoomForOpenFiles(m_files.size());
    return m_files.emplace_back(path);
}

QString InputStaging::argumentFor(const InputFile& file, const QByteArray& format)
{
    // "[0]": an animated picture or a multi-page file counts as its first picture only.
    return QString::fromLatin1(format) + QLatin1Char(':') + DescriptorName(file.descriptor()) + QStringLiteral("[0]");
}

QList<int> InputStaging::descriptors() const
{
    QList<int> descriptors;
    for (const InputFile& file : m_files) {
        if (file.descriptor() >= 0)
            descriptors << file.descriptor();
    }
    return descriptors;
}

QString InputStaging::withOriginalNames(QString toolText) const
{
    for (const InputFile& file : m_files) {
        if (file.descriptor() < 0)
            continue;
        // With its format, as the tool names it, and not the start of fd:12 when replacing fd:1.
        const QRegularExpression name(QStringLiteral("(\\w+:)?") + QRegularExpression::escape(DescriptorName(file.descriptor()))
                                      + QStringLiteral("(\\[0\\])?(?!\\d)"));
        toolText.replace(name, QString(file.path()).replace(QLatin1Char('\\'), QStringLiteral("\\\\")));
    }
    return toolText;
}

} // namespace tessaline
