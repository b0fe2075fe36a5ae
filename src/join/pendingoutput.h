#pragma once

// Qt
#include <QString>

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
    // Opens the output folder; throws StepFailure naming the folder when it cannot be written to.
    PendingOutput(const JobFolder& jobFolder, const QString& outputFolder);
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // What the tool writes to: a name in its working folder, the job's folder.
    static QString toolPath();
    bool holdsPicture() const;

    // Gives the picture the first free name of the sequence that starts at firstCandidate
    // (joined.jpg, joined1.jpg, joined12.jpg, ...), all in the output folder: a name that was free
    // when the job chose it may be taken by now. Returns the name; throws StepFailure when no move
    // succeeds.
    QString moveToFreeName(const QString& firstCandidate);
    // Gives the picture exactly this name; throws StepFailure when it is taken by now.
    QString moveToExactName(const QString& path);

private:
    // 0 once the picture has the name, else the error number.
    int moveTo(const QString& path) const;
    int copyTo(const QByteArray& name) const;

    const JobFolder& m_jobFolder;
    int m_outputFolder = -1;
};

// True when the folder has an entry of that name, of any kind: a dangling link or a folder too.
bool EntryExists(const QString& path);
// The next candidate of the output name sequence: the name without its extension + counter + ".jpg".
QString NextOutputCandidate(const QString& path, int counter);
// False for a name longer than its folder's file system takes (fpathconf's _PC_NAME_MAX).
bool NameFitsFolder(const QString& path);

} // namespace tessaline
