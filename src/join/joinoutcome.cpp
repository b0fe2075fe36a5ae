#include "joinoutcome.h"

// Local
#include "common/desktop.h"
#include "common/dialogs.h"
#include "common/guardedsteps.h"
#include "common/paths.h"

namespace tessaline {

namespace {
// The message with text added to its first line ("Done."), before the lines that follow it.
QString WithFirstLineEnding(QString message, const QString& text)
{
    const qsizetype firstLineEnd = message.indexOf(QLatin1Char('\r'));
    return message.insert(firstLineEnd < 0 ? message.size() : firstLineEnd, text);
}

QString Pictures(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 picture") : QStringLiteral("%1 pictures").arg(count);
}

// "Joined 6 pictures; 1 added during the join is in the list for the next join."
QString ListChangeNote(const QStringList& joined, const QStringList& listed)
{
    const qsizetype added = listed.size() - joined.size();
    if (added <= 0 || listed.mid(0, joined.size()) != joined)
        return QStringLiteral("Joined %1; the list changed during the join.").arg(Pictures(joined.size()));
    return QStringLiteral("Joined %1; %2 added during the join %3 in the list for the next join.")
        .arg(Pictures(joined.size()))
        .arg(added)
        .arg(added == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}
}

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

JoinOutcome JoinOutcome::done(QString outputPath, QStringList damagedInputs, bool lossless, OutputFormat format,
                              QStringList pagePaths)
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
    if (format != OutputFormat::Jpeg)
        outcome.message += QStringLiteral(" Joined as %1.").arg(FormatName(format));
    if (!pagePaths.isEmpty())
        outcome.message += QStringLiteral(" Cut into %1 pages, the first named %2.").arg(pagePaths.size()).arg(FileNameOf(outcome.outputPath));
    outcome.pagePaths = std::move(pagePaths);
    if (!outcome.damagedInputs.isEmpty())
        outcome.message += QStringLiteral("\r\n\r\nThese files are damaged: their picture data ends too soon, so their "
                                          "part of the joined picture is partly grey.\r\n")
            + outcome.damagedInputs.join(QStringLiteral("\r\n"));
    return outcome;
}

QString MessageForList(const JoinOutcome& outcome, const QStringList& listed)
{
    if (outcome.status != JoinOutcome::Status::Done || !outcome.plan)
        return outcome.message;
    QStringList joined;
    for (const MeasuredInput& input : outcome.plan->inputs)
        joined << input.path;
    if (listed == joined)
        return outcome.message;
    return WithFirstLineEnding(outcome.message, QLatin1Char(' ') + ListChangeNote(joined, listed));
}

QString SavedBoxText(const QString& message, const QString& savedFile)
{
    // "Done." stays the first line; the saved file follows it, the damaged files after that.
    return WithFirstLineEnding(message, QStringLiteral("\r\n\r\nSaved as ") + savedFile);
}

namespace {
// "The picture could not be opened: no program to show pictures was found." and where the file is.
QString NothingToShowText(const QString& what, const QString& kind, const QString& savedFile)
{
    return QStringLiteral("%1 could not be opened: no program to show %2 was found.\r\rIt is saved as %3")
        .arg(what, kind, savedFile);
}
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
        // Without a viewer or a file manager the user would wait for a window that never comes.
        case SavedChoice::Open:
            if (!desktop.openFile(outcome.outputPath))
                dialogs.showMessage(NothingToShowText(QStringLiteral("The picture"), QStringLiteral("pictures"),
                                                      outcome.outputPath));
            break;
        case SavedChoice::ShowInFolder:
            if (!desktop.showInFolder(outcome.outputPath))
                dialogs.showMessage(NothingToShowText(QStringLiteral("The folder"), QStringLiteral("folders"),
                                                      outcome.outputPath));
            break;
        }
    });
}

} // namespace tessaline
