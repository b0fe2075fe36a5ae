/*
 * Prepares what engine tests need on disk and from the system: a join environment, small files and
 * scripts, file systems that fill up or lack some operations, and JPEGs with a chosen orientation
 * or CMYK colours. Failures go to QTest::qFail, which marks the test failed but lets the function
 * go on and return. Each file-system class mounts in its constructor. Its destructor unmounts
 * before its temporary folder is removed.
 */
#include "enginefixtures.h"

// C++
#include <cerrno>

// POSIX
#include <sys/mount.h>

// Qt
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTest>

// Local
#include "common/systemmessage.h"

namespace tessaline {

JoinEnvironment JoinEnvironmentIn(const QString& temporaryFolder, int toolCycleMs)
{
    JoinEnvironment environment;
    environment.temporaryFolder = temporaryFolder;
    // The folder comes from the test and is not marked private here. Tools see only /usr/bin and
    // /bin on their PATH.
    environment.temporaryFolderIsPrivate = false;
    environment.toolCycleMs = toolCycleMs;
    environment.toolVariables.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    return environment;
}

// Truncates any existing file. A short write or a failed flush also fails the test, and the path
// is returned either way.
QString WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + path), __FILE__, __LINE__);
    return path;
}

QString WriteTestScript(const QString& path, const QByteArray& body)
{
    WriteTestFile(path, "#!/bin/sh\n" + body + "\n");
    // Owner read, write and execute only, mode 0700.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

SmallFileSystem::SmallFileSystem(int sizeKiB, int fillerKiB)
{
    // With sizeKiB 64 the options are "size=64k,mode=0700". A fillerKiB of 60 then leaves about 4
    // KiB, counted in whole pages by tmpfs.
    const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", 0, options.constData()) != 0)
        QTest::qFail(qPrintable(QStringLiteral("cannot mount a small tmpfs: ") + SystemMessage(errno)),
                     __FILE__, __LINE__);
    WriteTestFile(filePath(QStringLiteral("filler")), QByteArray(fillerKiB * 1024, 'x'));
}

// The lazy detach succeeds even while a file on the mount is open. This body runs before
// m_mountPoint is destroyed, so QTemporaryDir removes an unmounted folder.
SmallFileSystem::~SmallFileSystem()
{
    ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

namespace {
// Runs a system tool; fails the running test with its own words when it fails. Its output.
QString RunSystemTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    // Fails on a 30 s timeout, a crash or a nonzero exit. The message joins the tool's stderr with
    // QProcess's own error text.
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        QTest::qFail(qPrintable(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(tool.readAllStandardError())
                                + tool.errorString()),
                     __FILE__, __LINE__);
        return {};
    }
    // Trimmed so the device name losetup prints comes back without its newline.
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}
}

ExfatFileSystem::ExfatFileSystem(int sizeKiB, const QString& mountOptions)
{
    const QString image = m_root.filePath(QStringLiteral("card.img"));
    QFile file(image);
    // resize extends the empty file with zeros: 4096 KiB gives 4194304 bytes.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(sizeKiB) * 1024))
        QTest::qFail("cannot make the card's image", __FILE__, __LINE__);
    file.close();
    QDir(m_root.path()).mkdir(QStringLiteral("card"));
    RunSystemTool(QStringLiteral("mkfs.exfat"), {image});
    // The FUSE driver takes block devices only.
    m_device = RunSystemTool(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image});
    QStringList arguments{m_device, path()};
    if (!mountOptions.isEmpty())
        arguments << QStringLiteral("-o") << mountOptions;
    // If losetup failed, m_device is empty and no mount is tried.
    if (!m_device.isEmpty())
        RunSystemTool(QStringLiteral("mount.exfat-fuse"), arguments);
}

ExfatFileSystem::~ExfatFileSystem()
{
    // Unmounts before freeing the loop device. Exit codes are ignored, so cleanup goes on after a
    // failed setup.
    QProcess::execute(QStringLiteral("umount"), {path()});
    if (!m_device.isEmpty())
        QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device});
}

QStringList EntriesOf(const QString& folder)
{
    // Hidden and System bring in dot files and dangling links. Sorting by name lets two listings
    // be compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

namespace {
// An APP1 segment with an EXIF block that holds just the orientation.
QByteArray ExifOrientationSegment(int orientation)
{
    // Big-endian TIFF header: "MM", magic 42, then the first directory at offset 8, right after
    // the header.
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    const auto big16 = [&](quint16 value) { tiff.append(char(value >> 8)).append(char(value & 0xff)); };
    big16(1);                 // one entry
    big16(0x0112);            // Orientation
    big16(3);                 // SHORT
    // Count 1. A SHORT value then sits left-aligned in the 4-byte value field, padded by the zero
    // that follows.
    tiff.append(QByteArray("\0\0\0\x01", 4));
    big16(quint16(orientation));
    big16(0);
    tiff.append(QByteArray(4, '\0')); // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // The length counts itself but not the marker. Payload is 6 + 26 bytes, so the length is 34.
    const quint16 length = quint16(payload.size() + 2);
    segment.append(char(length >> 8)).append(char(length & 0xff));
    return segment + payload;
}
}

QString MakeOrientedJpeg(const QString& path, QSize storedSize, int orientation)
{
    QImage image(storedSize, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The temporary QPainter is destroyed at the end of the statement, so painting is finished
    // before the save.
    QPainter(&image).fillRect(0, 0, storedSize.width() / 2, storedSize.height() / 2, Qt::red);
    if (!image.save(path, "JPEG", 95))
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + path), __FILE__, __LINE__);
    return AddExifOrientation(path, orientation);
}

QString AddExifOrientation(const QString& jpegPath, int orientation)
{
    QFile file(jpegPath);
    if (!file.open(QIODevice::ReadOnly))
        QTest::qFail(qPrintable(QStringLiteral("cannot read ") + jpegPath), __FILE__, __LINE__);
    const QByteArray jpeg = file.readAll();
    file.close();
    // Right after the start-of-image marker.
    return WriteTestFile(jpegPath, jpeg.left(2) + ExifOrientationSegment(orientation) + jpeg.mid(2));
}

QString MakeCmykJpeg(const QString& path, QSize size, const QString& colourName)
{
    const int exitCode = QProcess::execute(JoinEnvironment().toolSource,
                                           {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                                            QStringLiteral("xc:") + colourName, QStringLiteral("-colorspace"),
                                            QStringLiteral("CMYK"), path});
    if (exitCode != 0)
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + path), __FILE__, __LINE__);
    return path;
}

QColor QuarterColour(const QString& picturePath, QRect rect, int quarter)
{
    const QImage picture(picturePath);
    // Takes the middle of the quarter. For rect (0, 0, 200, 100) and quarter 3: x = 50 + 100 = 150
    // and y = 25 + 50 = 75.
    const int x = rect.x() + rect.width() / 4 + (quarter % 2) * rect.width() / 2;
    const int y = rect.y() + rect.height() / 4 + (quarter / 2) * rect.height() / 2;
    return picture.pixelColor(x, y);
}

} // namespace tessaline
