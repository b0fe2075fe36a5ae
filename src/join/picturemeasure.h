#pragma once

// Qt
#include <QSize>
#include <QString>

class QIODevice;

namespace tessaline {

// The scratch surface that holds the pixel size of the last picture loaded into it.
class PictureSurface
{
public:
    bool holdsPicture() const { return m_size.isValid(); }
    QSize size() const { return m_size; }
    void hold(QSize size) { m_size = size; }
    void clear() { m_size = QSize(); }

private:
    QSize m_size;
};

// How a listed file could be opened for reading.
enum class InputAccess {
    Opened,
    Missing,
    // A named pipe, a device or a folder, or a file of a pseudo file system such as /proc/kmsg: reading
    // one can block for good.
    NotPlainFile,
    Unreadable,
};

// True for an open file or folder of a pseudo file system (/proc, /sys and the like).
bool IsOnPseudoFileSystem(int descriptor);

// The same question by path, without opening anything: what a listed entry is now.
InputAccess AccessOf(const QString& path);

// A listed file opened once, without blocking, and kept open only when it is a regular file of a
// real file system: what is measured from it is what the image tool is then handed (see
// InputStaging), however the name is changed afterwards.
class InputFile
{
public:
    explicit InputFile(const QString& path);
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const QString& path() const { return m_path; }
    InputAccess access() const { return m_access; }
    // -1 unless the file was opened.
    int descriptor() const { return m_descriptor; }
    qint64 size() const { return m_size; }

private:
    QString m_path;
    InputAccess m_access = InputAccess::Unreadable;
    int m_descriptor = -1;
    qint64 m_size = 0;
};

// A file as it is on disk now: what was made of it (a thumbnail, a seam found) stays good while both
// stay the same.
struct FileStamp
{
    qint64 bytes = -1;
    qint64 modifiedNs = 0;

    // The file open at descriptor.
    static FileStamp of(int descriptor);
    bool operator==(const FileStamp&) const = default;
};

// Loads the picture's size from its header into the surface; false (and an empty surface) for a
// file that is missing, unreadable or not a picture. Never fails and shows nothing.
bool LoadPictureInto(PictureSurface& surface, const QString& path);
// The same from the device's start.
bool LoadPictureInto(PictureSurface& surface, QIODevice& device);

// The JPEG quality, 1 to 100, that the file's quantisation tables were scaled for; for a file
// without tables, the quality its compression ratio suggests for the picture the surface holds.
// Throws StepFailure when the file cannot be measured.
int EstimateJpegQuality(const PictureSurface& surface, const QString& path);

// The estimate itself: 101 minus the compression ratio, rounded half to even, clamped to 1..100.
// Throws StepFailure for an empty file or a figure outside the 16-bit range.
int QualityFromCompression(double width, double height, qint64 fileLength);

} // namespace tessaline
