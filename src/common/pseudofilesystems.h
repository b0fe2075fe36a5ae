#pragma once

// Qt
#include <QString>

namespace tessaline {

// True when folder lies on one of the kernel's own file systems (proc, sysfs, devtmpfs, cgroup,
// debugfs, devpts and the like): their entries are live views of processes, devices and kernel
// state rather than files anyone keeps there, and proc leads to the whole system again through
// every process's root. False for every other folder, and when folder cannot be looked at.
bool IsPseudoFileSystem(const QString& folder);
// The same for a file system statfs or fstatfs described, by its type alone: devtmpfs, which
// reports the type of tmpfs, is not told apart (its entries are devices, never regular files).
bool IsPseudoFileSystemType(long type);

} // namespace tessaline
