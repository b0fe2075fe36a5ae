#pragma once

// Qt
#include <QString>
#include <QStringList>

// Local
#include "common/failure.h"

struct stat;

namespace tessaline {

class JobFolder;

// The joined picture on its way to the output folder. The image tool writes it into the job's own
// folder, where nobody else can swap its name for a link; only a finished picture then gets a free
// name in the output folder, given by the job itself through the open folder: by a rename or a
// link that never replaces anything where the file system has one, and otherwise (exFAT, FAT, many
// FUSE and network folders) by creating the name exclusively and copying the picture into it,
// removed again when the copy fails. Nothing else is ever written to the output folder.
//
// A joined picture cut into pages is written as one file a page, and the pages get their names
// together: under the first base name (see PagePath) at which every page's name is free, and
// none of them when one cannot be moved.
class PendingOutput
{
public:
    // Opens the output folder for the whole picture, or for pageCount pages when that is above 0;
    // the failure names the folder when it cannot be written to.
    static Expected<PendingOutput> Open(const JobFolder& jobFolder, const QString& outputFolder, qsizetype pageCount = 0);
    PendingOutput(PendingOutput&& other) noexcept;
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;
    PendingOutput& operator=(PendingOutput&&) = delete;

    // What the tool writes to: a name in its working folder, the job's folder.
    static QString toolPath();
    // What the tool writes the pages to, in order; the whole picture's name for no pages.
    static QStringList toolPaths(qsizetype pageCount);
    // Every picture (every page) is written.
    bool holdsPicture() const;
    // The bytes of the picture written, or of its largest page; 0 when one is missing.
    qint64 pictureBytes() const;

    // Gives the picture the first free name of the sequence that starts at firstCandidate
    // (joined.jpg, joined1.jpg, joined12.jpg, ..., or the same in .png or .webp), all in the
    // output folder: a name that was free when the job chose it may be taken by now. Returns the
    // names given (one for each page), or why no move succeeded.
    Expected<QStringList> moveToFreeName(const QString& firstCandidate);
    // Gives the picture exactly this name (the pages theirs from it); a failure when one is taken by now.
    Expected<QStringList> moveToExactName(const QString& path);

private:
    PendingOutput(const JobFolder& jobFolder, int outputFolder, QStringList writtenNames);

    // The output names of the pages (of the picture) under this base name.
    QStringList namesUnder(const QString& basePath) const;
    // Moves every picture to its name, or none: the ones moved already go again when one fails.
    // 0 once all have their names, else the error number of the one that failed.
    int moveAll(const QStringList& paths) const;
    // Takes a page given name back, when the name still holds the file given (see moveAll).
    void takeBack(const QByteArray& name, const struct stat& given, const QByteArray& written) const;
    // 0 once the picture has the name, else the error number.
    int moveTo(const QByteArray& written, const QString& path) const;
    int copyTo(const QByteArray& written, const QByteArray& name) const;

    const JobFolder& m_jobFolder;
    int m_outputFolder = -1;
    // What the tool writes in the job's folder, one a page.
    QStringList m_writtenNames;
};

// True when the folder has an entry of that name, of any kind: a dangling link or a folder too.
bool EntryExists(const QString& path);
// The next candidate of the output name sequence: the name without its extension + counter + the
// same extension (joined.png, joined1.png, joined12.png, ...).
QString NextOutputCandidate(const QString& path, int counter);
// False for a name longer than its folder's file system takes (fpathconf's _PC_NAME_MAX).
bool NameFitsFolder(const QString& path);

} // namespace tessaline
