#pragma once

// Qt
#include <QString>
#include <QtGlobal>

namespace tessaline {

// What the machine can give one join now: memory for the image tool's pixels, and room in the job's
// folder for the pixels that do not fit in memory.
struct MachineCapacity
{
    qint64 memoryBytes = 0;
    qint64 diskBytes = 0;
};

// The memory the system reports available (MemAvailable), lowered to what the process's memory
// cgroup has left at its tightest level, less a margin for the tool itself and the rest of the
// system; and the free space of folder. systemRoot stands for "/" where /proc and /sys are read,
// so tests can hand in files of their own.
MachineCapacity ReadMachineCapacity(const QString& folder, const QString& systemRoot = QStringLiteral("/"));

// What is left of available memory once the margin is taken off.
qint64 MemoryAfterMargin(qint64 availableBytes);

} // namespace tessaline
