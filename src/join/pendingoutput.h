#pragma once

// Qt
#include <QString>

// Local
#include "common/failure.h"

namespace tessaline {

class JobFolder;

// The joined picture on its way to the output folder. The image tool writes it into the job's own
// folder, where nobody else can swap its name for a link; only a finished picture then gets a free
// name in the output folder, given by the job itself through the open folder: by a rename or a
// link that never replaces anything where the file system has one, and otherwise (exFAT, FAT, many
// FUSE and network folders) by creating the name exclusively and copying the picture into it,
// removed again when the copy fails. Nothing else is ever written to the output folder.
class PendingOutput
{
public:
    // Opens the output folder; the failure names the folder when it cannot be written to.
    static Expected<PendingOutput> Open(const JobFolder& jobFolder, const QString& outputFolder);
    PendingOutput(PendingOutput&& other) noexcept;
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;
    PendingOutput& operator=(PendingOutput&&) = delete;

    // What the tool writes to: a name in its working folder, the job's folder.
    static QString toolPath();
    bool holdsPicture() const;
    // The bytes of the picture written; 0 when there is none.
    qint64 pictureBytes() const;

    // Gives the picture the first free name of the sequence that starts at firstCandidate
    // (joined.jpg, joined1.jpg, joined12.jpg, ..., or the same in .png or .webp), all in the output folder: a name that was free
    // when the job chose it may be taken by now. Returns the name, or why no move succeeded.
    Expected<QString> moveToFreeName(const QString& firstCandidate);
    // Gives the picture exactly this name; a failure when it is taken by now.
    Expected<QString> moveToExactName(const QString& path);

private:
    PendingOutput(const JobFolder& jobFolder, int outputFolder);

    // 0 once the picture has the name, else the error number.
    int moveTo(const QString& path) const;
    int copyTo(const QByteArray& name) const;

    const JobFolder& m_jobFolder;
    int m_outputFolder = -1;
};

// True when the folder has an entry of that name, of any kind: a dangling link or a folder too.
bool EntryExists(const QString& path);
// The next candidate of the output name sequence: the name without its extension + counter + the
// same extension (joined.png, joined1.png, joined12.png, ...).
QString NextOutputCandidate(const QString& path, int counter);
// False for a name longer than its folder's file system takes (fpathconf's _PC_NAME_MAX).
bool NameFitsFolder(const QString& path);

} // namespace tessaline
