/*
 * Works out what a join would do without running the tool. A request is first checked for refusals
 * that need no measuring, then every file is measured in list order while the quality is carried
 * from file to file, and the plan gets the output name the job would pick. PreviewJoin then adds
 * the refusals a measured plan can earn and keeps only the first one found.
 */
#include "joinpreview.h"

// Qt
#include <QFileInfo>

// Local
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "joinquality.h"
#include "joinrefusals.h"
#include "pendingoutput.h"

namespace tessaline {

// Checks run in a fixed order and the first that applies wins, so an empty list is reported before
// a missing folder, and both before any listed file is looked at on disk.
std::optional<JoinOutcome> RefusalBeforeMeasuring(const JoinRequest& request)
{
    if (request.files.isEmpty())
        return JoinOutcome::refused(kNoFilesAdded, 214);
    if (!FolderExists(OutputFolderOf(request)))
        return JoinOutcome::refused(kFolderDoesNotExist, 212);
    // All three texts are built before the loop looks at them, so each check examines its files
    // even when an earlier one refuses.
    for (const QString& refusal : {TakenOutputRefusal(request.outputPath), NonRegularEntriesRefusal(request.files),
                                   MissingFilesRefusal(request.files)}) {
        if (!refusal.isEmpty())
            return JoinOutcome::refused(refusal);
    }
    return std::nullopt;
}

namespace {
// The name the job would write now: the exact one asked for, or the first free "joined" name.
QString OutputPathOf(const JoinRequest& request)
{
    if (!request.outputPath.isEmpty())
        return QFileInfo(request.outputPath).absoluteFilePath();
    // Needs at least one file when no folder is chosen; RefusalBeforeMeasuring turns away an empty
    // list before this is reached.
    const QString folder = request.options.outputMode == OutputMode::ThisFolder ? request.options.outputFolder
                                                                                 : FolderOf(request.files.first());
    QString path = NormalizePath(QFileInfo(folder).absoluteFilePath() + NativeSeparator() + QStringLiteral("joined.jpg"));
    for (int counter = 1; EntryExists(path); ++counter)
        path = NextOutputCandidate(path, counter);
    return path;
}
}

JoinPlan MeasureAndPlan(const JoinRequest& request, const QString& toolPath)
{
    QList<MeasuredInput> inputs;
    int quality = 0;
    for (const QString& path : request.files) {
        inputs << MeasureInput(path);
        try {
            quality = QualityAfter(quality, request.options, inputs.last());
        } catch (const StepFailure&) {
            // The job shows the error box and keeps the quality it had; so does the preview.
        }
    }
    return PlanJoin(inputs, request.options, quality, OutputPathOf(request), toolPath);
}

JoinPreview PreviewJoin(const JoinRequest& request, const QString& toolPath)
{
    JoinPreview preview;
    preview.refusal = RefusalBeforeMeasuring(request);
    if (preview.refusal)
        return preview;
    preview.plan = MeasureAndPlan(request, toolPath);
    const QString outputPath = preview.plan.outputPath;
    // Only a generated name can run out of room in the folder; an exact name was already checked
    // by TakenOutputRefusal.
    if (request.outputPath.isEmpty() && !NameFitsFolder(outputPath)) {
        preview.refusal = JoinOutcome::refused(NoFreeNameRefusal(QFileInfo(outputPath).absolutePath()));
        return preview;
    }
    for (const QString& refusal : {UnmeasuredRefusal(preview.plan), SizeRefusal(preview.plan.joinedSize)}) {
        // The test on preview.refusal keeps the first of the two texts when both apply.
        if (!refusal.isEmpty() && !preview.refusal)
            preview.refusal = JoinOutcome::refused(refusal);
    }
    return preview;
}

} // namespace tessaline
