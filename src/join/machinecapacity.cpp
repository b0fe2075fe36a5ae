#include "machinecapacity.h"

// C++
#include <algorithm>
#include <limits>

// POSIX
#include <sys/statvfs.h>

// Qt
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace tessaline {

namespace {
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kUnlimited = std::numeric_limits<qint64>::max();

QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A number, or kUnlimited for "max", a missing file or anything else.
qint64 ReadFigure(const QString& path)
{
    bool ok = false;
    const qint64 value = ReadSmallFile(path).trimmed().toLongLong(&ok);
    return ok ? value : kUnlimited;
}

// The value in bytes of a "name: value kB" line of /proc/meminfo, or of a "name value" line of a
// cgroup's memory.stat; kUnlimited or 0 when it is missing.
qint64 FieldOf(const QByteArray& text, const QByteArray& name, qint64 unit, qint64 missing)
{
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2 && (words[0] == name || words[0] == name + ':'))
            return words[1].toLongLong() * unit;
    }
    return missing;
}

// What a cgroup level has left: its limit less what it uses, its inactive file cache counted as free
// because the kernel drops that first.
qint64 LeftInLevel(const QString& level, const char* limitName, const char* usageName)
{
    const qint64 limit = ReadFigure(level + QLatin1Char('/') + QLatin1String(limitName));
    if (limit == kUnlimited)
        return kUnlimited;
    const qint64 usage = ReadFigure(level + QLatin1Char('/') + QLatin1String(usageName));
    const QByteArray stat = ReadSmallFile(level + QStringLiteral("/memory.stat"));
    // cgroup v2 calls it inactive_file, v1 total_inactive_file.
    const qint64 reclaimable = std::max(FieldOf(stat, "inactive_file", 1, 0), FieldOf(stat, "total_inactive_file", 1, 0));
    if (usage == kUnlimited)
        return limit;
    return std::max<qint64>(0, limit - std::max<qint64>(0, usage - reclaimable));
}

// The tightest of the levels from the process's own cgroup up to the root of the hierarchy.
qint64 LeftInCgroup(const QString& hierarchy, QString path, const char* limitName, const char* usageName)
{
    qint64 left = kUnlimited;
    while (true) {
        left = std::min(left, LeftInLevel(QDir::cleanPath(hierarchy + path), limitName, usageName));
        if (path.isEmpty() || path == QLatin1String("/"))
            return left;
        path = path.left(std::max<qsizetype>(0, path.lastIndexOf(QLatin1Char('/'))));
    }
}

// /proc/self/cgroup: "0::/path" for the unified (v2) hierarchy, "N:memory:/path" for v1's memory one.
qint64 LeftInCgroups(const QString& systemRoot)
{
    const QString cgroups = systemRoot + QStringLiteral("/sys/fs/cgroup");
    qint64 left = kUnlimited;
    for (const QByteArray& line : ReadSmallFile(systemRoot + QStringLiteral("/proc/self/cgroup")).split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() != 3)
            continue;
        const QString path = QString::fromUtf8(parts[2]);
        if (parts[0] == "0" && parts[1].isEmpty())
            left = std::min(left, LeftInCgroup(cgroups, path, "memory.max", "memory.current"));
        else if (parts[1].split(',').contains("memory"))
            left = std::min(left, LeftInCgroup(cgroups + QStringLiteral("/memory"), path, "memory.limit_in_bytes",
                                               "memory.usage_in_bytes"));
    }
    return left;
}

qint64 FreeSpaceOf(const QString& folder)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return 0;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}
}

qint64 MemoryAfterMargin(qint64 availableBytes)
{
    // The tool's own code and buffers, and room for the rest of the system to go on working.
    const qint64 margin = std::max(availableBytes / 8, 128 * kMiB);
    return std::max<qint64>(0, availableBytes - margin);
}

MachineCapacity ReadMachineCapacity(const QString& folder, const QString& systemRoot)
{
    const QByteArray meminfo = ReadSmallFile(systemRoot + QStringLiteral("/proc/meminfo"));
    const qint64 available = std::min(FieldOf(meminfo, "MemAvailable", 1024, 0), LeftInCgroups(systemRoot));
    return {MemoryAfterMargin(available), FreeSpaceOf(folder)};
}

} // namespace tessaline
