#pragma once

// Qt
#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// Qt
#include <QTemporaryDir>

// Local
#include "join/joinenvironment.h"

namespace tessaline {

// A join environment whose jobs work in temporaryFolder (taken as TEMP would be) with the tool the
// program was built with; a cycle of 0 ms lets long-run tests count cycles fast.
JoinEnvironment JoinEnvironmentIn(const QString& temporaryFolder, int toolCycleMs = 0);

// Writes a file with the given bytes; fails the running test when it cannot.
QString WriteTestFile(const QString& path, const QByteArray& bytes);
// Writes a shell script, executable by its owner, with this body after the "#!/bin/sh" line.
QString WriteTestScript(const QString& path, const QByteArray& body);

// A small file system of its own (tmpfs; tests run as root), with a file "filler" taking part of it,
// so that writes find it full. Unmounted when it goes.
class SmallFileSystem
{
public:
    SmallFileSystem(int sizeKiB, int fillerKiB);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    QString path() const { return m_mountPoint.path(); }
    QString filePath(const QString& name) const { return m_mountPoint.filePath(name); }

private:
    QTemporaryDir m_mountPoint;
};

// An exFAT file system through FUSE on a loop device, as a camera card is mounted: it has no
// rename that refuses to replace (renameat2 RENAME_NOREPLACE) and no hard links. sizeKiB of room
// (at least 4096); mountOptions as mount.exfat-fuse takes them ("umask=077"). Unmounted when it goes.
class ExfatFileSystem
{
public:
    explicit ExfatFileSystem(int sizeKiB = 4096, const QString& mountOptions = QString());
    ~ExfatFileSystem();
    ExfatFileSystem(const ExfatFileSystem&) = delete;
    ExfatFileSystem& operator=(const ExfatFileSystem&) = delete;

    QString path() const { return m_root.filePath(QStringLiteral("card")); }
    QString filePath(const QString& name) const { return path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_root;
    QString m_device;
};

// Every entry of a folder, hidden ones and dangling links included, sorted by name.
QStringList EntriesOf(const QString& folder);

// A JPEG picture whose top-left quarter is red and the rest blue, stored with the EXIF orientation
// given (1 to 8), so a test can tell which way up it was joined.
QString MakeOrientedJpeg(const QString& path, QSize storedSize, int orientation);
// Gives the JPEG at jpegPath an EXIF block holding just the orientation (1 to 8); returns the path.
QString AddExifOrientation(const QString& jpegPath, int orientation);
// A one-colour JPEG picture written by the image tool in CMYK.
QString MakeCmykJpeg(const QString& path, QSize size, const QString& colourName);
// The colour in the middle of the given quarter (0 top left, 1 top right, 2 bottom left, 3 bottom
// right) of the part of a picture that lies within rect.
QColor QuarterColour(const QString& picturePath, QRect rect, int quarter);

} // namespace tessaline
