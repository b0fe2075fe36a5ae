#pragma once

// Qt
#include <QSet>
#include <QString>

// Local
#include "leftovers.h"

namespace tessaline {

// The file the image tool writes the joined picture to: a new name of our own in the output folder,
// made with O_EXCL so that it can be no file of the user's. Only a finished picture is moved to a
// free "joined" name, by a rename that never replaces anything; otherwise the file and every piece
// the tool wrote beside it are removed, and the folder is as it was.
class PendingOutput
{
public:
    // Creates the file in folder, locked until the picture is moved or discarded, after removing
    // what joins of killed programs left there; throws StepFailure naming the folder and the reason.
    explicit PendingOutput(const QString& folder);
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    const QString& path() const { return m_path; }
    bool holdsPicture() const;

    // Moves the picture to the first free name of the sequence that starts at firstCandidate
    // (joined.jpg, joined1.jpg, joined12.jpg, ...): a name that was free when the job chose it may
    // be taken by now. Returns the name; throws StepFailure when no move succeeds.
    QString moveToFreeName(const QString& firstCandidate);
    // Moves the picture to exactly this name; throws StepFailure when it is taken by now.
    QString moveToExactName(const QString& path);
    // Removes the file and the numbered pieces the tool wrote beside it.
    void discard();

private:
    // 0 once the picture has the name, else the error number of the move.
    int moveTo(const QString& path);

    QString m_path;
    WriterLock m_lock;
    QSet<QString> m_piecesBefore;
};

// True when the folder has an entry of that name, of any kind: a dangling link or a folder too.
bool EntryExists(const QString& path);
// The next candidate of the output name sequence: the name without its extension + counter + ".jpg".
QString NextOutputCandidate(const QString& path, int counter);

} // namespace tessaline
