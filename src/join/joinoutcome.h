#pragma once

// C++
#include <optional>

// Qt
#include <QString>
#include <QStringList>

// Local
#include "joinplan.h"

namespace tessaline {

class Desktop;
class Dialogs;
class GuardedSteps;

// How one join ended, for whoever started it: the window shows it in a box, a script reads it.
struct JoinOutcome
{
    enum class Status {
        Done,    // the joined picture was written
        Refused, // nothing was tried: nothing to join, nowhere to put it, or a join that cannot work
        Failed,  // the tool ran and wrote no picture
        Stopped, // stopped on request; nothing of it is left
    };

    static JoinOutcome refused(QString message, int reportStep = kReportStep);
    static JoinOutcome failed(QString message);
    static JoinOutcome stopped();
    // lossless: the lossless engine wrote it, which the first line says after "Done.", as it says
    // a format other than JPEG. pagePaths: the pages written, the first of them outputPath, whose
    // count and first the first line tells.
    static JoinOutcome done(QString outputPath, QStringList damagedInputs, bool lossless = false,
                            OutputFormat format = OutputFormat::Jpeg, QStringList pagePaths = {});

    // The numbered step of the join that tells the user; the two plain refusals have their own.
    static constexpr int kReportStep = 210;

    Status status = Status::Refused;
    // What the user is told: "Done." and the damaged files, the reason, or the tool's own text.
    QString message;
    int reportStep = kReportStep;
    // The file written, for Done; the first page of a picture cut into pages.
    QString outputPath;
    // Every page written, in order; none when the picture was written whole.
    QStringList pagePaths;
    // Listed files whose picture data ends too soon: they joined with grey where it is missing.
    QStringList damagedInputs;
    // The error boxes of the numbered steps that failed on the way, in order: the job carried on.
    QStringList errorBoxes;
    // The plan, when the join got as far as planning.
    std::optional<JoinPlan> plan;
    // For Done with a size limit: the quality the limit led to, read from the file written.
    std::optional<int> limitedQuality;
    // For a join refused by its size limit: a longest side at which it would fit.
    std::optional<int> fittingSide;
    // For a join refused as too long for JPEG: the page length at which it could be cut into pages.
    std::optional<int> splitLength;
};

// The message of the outcome as the window tells it with the list as it is now: when the list
// changed while the picture was written (files sent to the window or added meanwhile), the first
// line goes on to say how many pictures were joined and what became of the others, for the
// preview shows the list, not the picture written. Any other message as it is.
QString MessageForList(const JoinOutcome& outcome, const QStringList& listed);
// The text of the box of a written picture: the message's first line ("Done."), the saved file's
// name, then the rest of the message (the damaged files).
QString SavedBoxText(const QString& message, const QString& savedFile);
// Shows the error boxes the join kept, then the outcome's message in a box, at its numbered step
// of the operation. The box of a written picture names it and offers to open it or show it in its
// folder, which desktop does.
void ShowJoinOutcome(GuardedSteps& steps, Dialogs& dialogs, Desktop& desktop, const JoinOutcome& outcome);

} // namespace tessaline
