#include "picturemeasure.h"

// C++
#include <cerrno>
#include <cmath>
#include <limits>
#include <utility>

// POSIX
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

// Qt
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

// Local
#include "common/guardedsteps.h"
#include "common/pseudofilesystems.h"
#include "join/jpegquality.h"

namespace tessaline {

namespace {
InputAccess AccessAfter(int errorNumber)
{
    return errorNumber == ENOENT || errorNumber == ENOTDIR ? InputAccess::Missing : InputAccess::Unreadable;
}

// A "regular" file of a pseudo file system is the kernel's: /proc/kmsg waits for the next kernel message.
InputAccess AccessOfKind(const struct stat& info, const struct statfs& system)
{
    return S_ISREG(info.st_mode) && !IsPseudoFileSystemType(system.f_type) ? InputAccess::Opened : InputAccess::NotPlainFile;
}
}

bool IsOnPseudoFileSystem(int descriptor)
{
    struct statfs system {};
    return ::fstatfs(descriptor, &system) == 0 && IsPseudoFileSystemType(system.f_type);
}

InputAccess AccessOf(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    struct statfs system {};
    if (::stat(native.constData(), &info) != 0 || ::statfs(native.constData(), &system) != 0)
        return AccessAfter(errno);
    return AccessOfKind(info, system);
}

InputFile::InputFile(const QString& path)
    : m_path(path)
{
    // O_NONBLOCK: a named pipe put in the file's place opens at once instead of waiting for a writer.
    // A link is followed: a listed link to a picture is a picture.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        m_access = AccessAfter(errno);
        return;
    }
    struct stat info {};
    struct statfs system {};
    if (::fstat(descriptor, &info) != 0 || ::fstatfs(descriptor, &system) != 0) {
        m_access = AccessAfter(errno);
        ::close(descriptor);
        return;
    }
    m_access = AccessOfKind(info, system);
    if (m_access != InputAccess::Opened) {
        ::close(descriptor);
        return;
    }
    m_descriptor = descriptor;
    m_size = info.st_size;
}

InputFile::~InputFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

InputFile::InputFile(InputFile&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_access(other.m_access)
    , m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_size(other.m_size)
{
}

FileStamp FileStamp::of(int descriptor)
{
    FileStamp stamp;
    struct stat info {};
    if (::fstat(descriptor, &info) == 0) {
        stamp.bytes = info.st_size;
        stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    return stamp;
}

bool LoadPictureInto(PictureSurface& surface, const QString& path)
{
    surface.clear();
    const InputFile input(path);
    QFile device;
    if (input.access() != InputAccess::Opened
        || !device.open(input.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    return LoadPictureInto(surface, device);
}

bool LoadPictureInto(PictureSurface& surface, QIODevice& device)
{
    surface.clear();
    // The reader takes the size from the header without decoding the picture.
    if (!device.seek(0))
        return false;
    QImageReader reader(&device);
    if (!reader.canRead())
        return false;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return false;
    surface.hold(size);
    return true;
}

int EstimateJpegQuality(const PictureSurface& surface, const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        throw StepFailure(QStringLiteral("File not found: ") + path);
    // The tables hold the quality the encoder used; the file's size only hints at it.
    if (const std::optional<int> written = QualityFromQuantTables(path))
        return *written;
    return QualityFromCompression(surface.size().width(), surface.size().height(), file.size());
}

int QualityFromCompression(double width, double height, qint64 fileLength)
{
    if (fileLength <= 0)
        throw StepFailure(QStringLiteral("Division by zero"));
    const double raw = 101.0 - (height * width * 3.0) / double(fileLength);
    // nearbyint rounds half to even in the default rounding mode.
    const double rounded = std::nearbyint(raw);
    if (rounded < std::numeric_limits<qint16>::min() || rounded > std::numeric_limits<qint16>::max())
        throw StepFailure(QStringLiteral("Overflow"));
    const int quality = int(rounded);
    if (quality <= 0)
        return 1;
    return quality > 100 ? 100 : quality;
}

} // namespace tessaline
