#include "joinoutcome.h"

// Local
#include "common/desktop.h"
#include "common/dialogs.h"
#include "common/guardedsteps.h"

namespace tessaline {

JoinOutcome JoinOutcome::refused(QString message, int reportStep)
{
    JoinOutcome outcome;
    outcome.status = Status::Refused;
    outcome.message = std::move(message);
    outcome.reportStep = reportStep;
    return outcome;
}

JoinOutcome JoinOutcome::failed(QString message)
{
    JoinOutcome outcome;
    outcome.status = Status::Failed;
    outcome.message = std::move(message);
    return outcome;
}

JoinOutcome JoinOutcome::stopped()
{
    JoinOutcome outcome;
    outcome.status = Status::Stopped;
    outcome.message = QStringLiteral("Joining stopped.");
    return outcome;
}

JoinOutcome JoinOutcome::done(QString outputPath, QStringList damagedInputs, bool lossless)
{
    JoinOutcome outcome;
    outcome.status = Status::Done;
    outcome.outputPath = std::move(outputPath);
    damagedInputs.removeDuplicates();
    outcome.damagedInputs = std::move(damagedInputs);
    // The tool joins a file that is cut short with grey where its data is missing and says
    // nothing about it, so the user learns it here; "Done." stays the first line.
    outcome.message = QStringLiteral("Done.");
    if (lossless)
        outcome.message += QStringLiteral(" Joined losslessly: no photo was decoded or compressed again.");
    if (!outcome.damagedInputs.isEmpty())
        outcome.message += QStringLiteral("\r\n\r\nThese files are damaged: their picture data ends too soon, so their "
                                          "part of the joined picture is partly grey.\r\n")
            + outcome.damagedInputs.join(QStringLiteral("\r\n"));
    return outcome;
}

QString SavedBoxText(const QString& message, const QString& savedFile)
{
    // "Done." stays the first line; the saved file follows it, the damaged files after that.
    const qsizetype firstLineEnd = message.indexOf(QLatin1Char('\r'));
    QString text = message;
    text.insert(firstLineEnd < 0 ? message.size() : firstLineEnd, QStringLiteral("\r\n\r\nSaved as ") + savedFile);
    return text;
}

void ShowJoinOutcome(GuardedSteps& steps, Dialogs& dialogs, Desktop& desktop, const JoinOutcome& outcome)
{
    for (const QString& box : outcome.errorBoxes)
        dialogs.showError(box);
    if (outcome.status != JoinOutcome::Status::Done) {
        steps.run(outcome.reportStep, [&] { dialogs.showMessage(outcome.message); });
        return;
    }
    steps.run(outcome.reportStep, [&] {
        switch (dialogs.showSaved(outcome.message, outcome.outputPath)) {
        case SavedChoice::Ok:
            break;
        case SavedChoice::Open:
            // Without a viewer the user would wait for a window that never comes.
            if (!desktop.openFile(outcome.outputPath))
                dialogs.showMessage(QStringLiteral("The picture could not be opened: no program to show pictures "
                                                   "was found.\r\rIt is saved as %1")
                                        .arg(outcome.outputPath));
            break;
        case SavedChoice::ShowInFolder:
            desktop.showInFolder(outcome.outputPath);
            break;
        }
    });
}

} // namespace tessaline
