#include "pseudofilesystems.h"

// C++
#include <algorithm>
#include <array>

// POSIX
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

// Qt
#include <QFile>

namespace tessaline {

namespace {
// The types statfs reports for them; those linux/magic.h does not name are the kernel's numbers.
constexpr unsigned long kConfigFsMagic = 0x62656570;
constexpr unsigned long kFuseControlMagic = 0x65735543;
constexpr unsigned long kMessageQueueMagic = 0x19800202;
constexpr std::array<unsigned long, 20> kPseudoTypes{
    PROC_SUPER_MAGIC, SYSFS_MAGIC,       CGROUP_SUPER_MAGIC,   CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC,
    TRACEFS_MAGIC,    SECURITYFS_MAGIC,  PSTOREFS_MAGIC,       BPF_FS_MAGIC,        kConfigFsMagic,
    kFuseControlMagic, kMessageQueueMagic, DEVPTS_SUPER_MAGIC, HUGETLBFS_MAGIC,     BINFMTFS_MAGIC,
    NSFS_MAGIC,       SELINUX_MAGIC,     SMACK_MAGIC,          EFIVARFS_MAGIC,      RDTGROUP_SUPER_MAGIC};

// devtmpfs reports the type of tmpfs, which also holds users' files (/tmp, /dev/shm); the mount
// table tells the two apart by the device the folder is on.
bool IsDevtmpfs(dev_t device)
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    // "36 35 0:6 / /dev rw,relatime shared:2 - devtmpfs udev rw,...": the device is the third
    // field, the type follows the lone "-".
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields[2] != wanted)
            continue;
        const qsizetype separator = fields.indexOf("-");
        if (separator >= 0 && separator + 1 < fields.size() && fields[separator + 1] == "devtmpfs")
            return true;
    }
    return false;
}
}

bool IsPseudoFileSystemType(long type)
{
    return std::find(kPseudoTypes.begin(), kPseudoTypes.end(), static_cast<unsigned long>(type)) != kPseudoTypes.end();
}

bool IsPseudoFileSystem(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct statfs system;
    if (statfs(path.constData(), &system) != 0)
        return false;
    if (IsPseudoFileSystemType(system.f_type))
        return true;
    struct stat status;
    return static_cast<unsigned long>(system.f_type) == TMPFS_MAGIC && stat(path.constData(), &status) == 0 && IsDevtmpfs(status.st_dev);
}

} // namespace tessaline
